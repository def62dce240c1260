// The page around the game: it fetches the pictures, starts the game on the first click or key
// (the gesture that full screen and sound need), lays out the canvas and keeps the line at the
// bottom saying what goes on. BrowserHost calls Module.zenkPage.
'use strict';

const canvas = document.getElementById('canvas');
const line = document.getElementById('line');
const kPictures = ['Ozadje.jpg', 'Ladja.bmp'];
const kFolder = '/zenk';
const kHint = 'Arrow keys steer the ship. Escape ends the game.';
const notes = [];  // what the browser refused, said beside the hint

function say(text) { line.textContent = [text, ...notes].join(' '); }
function note(text) {
  notes.push(text);
  say(page.status);
}

// The picture scaled by the largest whole factor of screen pixels that fits, centred; where the
// screen is smaller, its top or left part. Counted in device pixels, so that on a screen of
// 1.25 device pixels to the CSS pixel every picture pixel is still a whole square.
function layOut() {
  const ratio = window.devicePixelRatio || 1;
  const area = document.getElementById('screen').getBoundingClientRect();
  const across = Math.round(area.width * ratio);
  const down = Math.round(area.height * ratio);
  const scale = Math.max(1, Math.floor(Math.min(across / canvas.width, down / canvas.height)));
  const width = canvas.width * scale;
  const height = canvas.height * scale;
  canvas.style.width = width / ratio + 'px';
  canvas.style.height = height / ratio + 'px';
  canvas.style.left = Math.max(0, Math.floor((across - width) / 2)) / ratio + 'px';
  canvas.style.top = Math.max(0, Math.floor((down - height) / 2)) / ratio + 'px';
}

const page = {
  status: '',
  shown: 0,  // pages shown, for whoever measures the frame rate
  context: canvas.getContext('2d'),
  audio: null,
  beeping: false,
  tell(text) {
    this.status = text;
    say(text);
  },
  image: null,
  imageAt: 0,
  waking: null,
  // Shows width x height RGBA pixels at `address` in the game's memory. The ImageData is a view
  // of that memory, made again only when the pixels move or the memory grows.
  present(address, width, height) {
    let image = this.image;
    if (!image || this.imageAt !== address || image.data.buffer !== Module.HEAPU8.buffer ||
        image.width !== width || image.height !== height) {
      const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, address, width * height * 4);
      image = this.image = new ImageData(pixels, width, height);
      this.imageAt = address;
    }
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layOut();
    }
    this.context.putImageData(image, 0, 0);
    ++this.shown;
  },
  // The message loop's idle wait. Timers that nest, as the loop's do, wait 4 ms at least; a
  // task posted with a delay is not held back so (measured in Chromium: 1.6 ms against 5.0 ms
  // a wait, and a frame every 31 ms against 32 ms).
  sleepAMillisecond() {
    return new Promise(resolve => {
      if (window.scheduler && scheduler.postTask) {
        scheduler.postTask(resolve, {delay: 1});
      } else {
        setTimeout(resolve, 1);
      }
    });
  },
  nextEvent() { return new Promise(resolve => { this.waking = resolve; }); },
  wake() {
    const waking = this.waking;
    this.waking = null;
    if (waking) waking();
  },
  showCursor(visible) { canvas.style.cursor = visible ? '' : 'none'; },  // 0 or 1
  enterFullScreen() {
    const root = document.documentElement;
    if (!root.requestFullscreen) {
      note('This browser has no full screen; the game plays in the page.');
      return;
    }
    root.requestFullscreen()
      .then(() => {
        // Without the lock the browser keeps Escape to leave full screen.
        if (navigator.keyboard && navigator.keyboard.lock)
          return navigator.keyboard.lock(['Escape']).catch(() => {});
      })
      .catch(() => note('Full screen was refused; the game plays in the page.'));
  },
  leaveFullScreen() {
    if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  },
  // A short, quiet square tone; a beep that comes while one plays is dropped.
  beep() {
    if (!this.audio || this.beeping) return;
    const now = this.audio.currentTime;
    const tone = this.audio.createOscillator();
    const level = this.audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 880;
    level.gain.setValueAtTime(0, now);
    level.gain.linearRampToValueAtTime(0.08, now + 0.005);
    level.gain.setValueAtTime(0.08, now + 0.075);
    level.gain.linearRampToValueAtTime(0, now + 0.08);
    tone.connect(level).connect(this.audio.destination);
    this.beeping = true;
    tone.onended = () => { this.beeping = false; };
    tone.start(now);
    tone.stop(now + 0.08);
  },
  showError(caption, text) {
    console.warn(caption + ': ' + text);
    const dialog = document.getElementById('error');
    document.getElementById('error-caption').textContent = caption;
    document.getElementById('error-text').textContent = text;
    dialog.showModal();
    return new Promise(resolve => dialog.addEventListener('close', resolve, {once: true}));
  },
  ended() {
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, canvas.width, canvas.height);
    this.tell('The game has ended. Reload the page to play again.');
  },
};

function openAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) {
    note('This browser has no Web Audio; the game plays without its beep.');
    return;
  }
  try {
    page.audio = new Context();
  } catch (error) {
    note('The browser refused sound; the game plays without its beep.');
  }
}

// The game starts at the first click or key: only then may the page take the screen and play.
function waitForStart() {
  page.tell('Click or press a key to start.');
  const start = event => {
    event.preventDefault();
    window.removeEventListener('mousedown', start);
    window.removeEventListener('keydown', start);
    openAudio();
    page.tell(kHint);
    Module.callMain([]);
  };
  window.addEventListener('mousedown', start);
  window.addEventListener('keydown', start);
}

// Each picture that the server has goes into the executable's folder; one it lacks stays
// missing, and the game says so as it would on the desktop.
async function fetchPictures() {
  const found = await Promise.all(kPictures.map(async name => {
    try {
      const response = await fetch(name);
      return response.ok ? [name, new Uint8Array(await response.arrayBuffer())] : null;
    } catch (error) {
      return null;
    }
  }));
  return found.filter(entry => entry !== null);
}

var Module = {
  zenkPage: page,
  canvas,
  preRun: [],
  noInitialRun: true,
  onRuntimeInitialized: waitForStart,
  onAbort: () => page.tell('The game stopped on an error; reload the page to start it again.'),
};

window.addEventListener('resize', layOut);
document.addEventListener('fullscreenchange', layOut);
layOut();

if (typeof WebAssembly !== 'object') {
  page.tell('This browser cannot run WebAssembly, which the game needs.');
} else {
  fetchPictures().then(pictures => {
    Module.preRun.push(() => {
      Module.FS.mkdir(kFolder);
      for (const [name, bytes] of pictures) Module.FS.writeFile(kFolder + '/' + name, bytes);
    });
    const script = document.createElement('script');
    script.src = 'zenk.js';
    script.onerror = () => page.tell('The game could not be loaded; reload the page to try again.');
    document.body.appendChild(script);
  });
}
