#!/usr/bin/python3
"""The game's page in headless Chromium, driven through the DevTools protocol.

The start screen shows the game's first page: the background, and the ship where the game starts
it, as the game shows it. Normal play: the page starts at a click, the background scrolls down by
whole frames of 5 rows,
the ship held right moves right and stops at the edge, Escape ends the game and the page says
so, and nothing is logged as an error. Then, with the ship's picture missing, the page shows the
game's error box with its exact caption and text; a browser that refuses full screen and sound
still plays in the page, and one without WebAssembly says that it cannot.

Usage: browser_test.py PAGE_DIR [--screenshot PNG]
"""
import argparse
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path[:0] = [str(ROOT / "tests" / "e2e"), str(ROOT / "web"), str(ROOT / "tests" / "web")]
from game_e2e import OTHER_SPRITES, SHIP, write_unseen_sprite  # noqa: E402
from serve import serve  # noqa: E402
from devtools import VIEWPORT, WAIT_SECONDS, Browser  # noqa: E402

WIDTH, HEIGHT = 640, 480
# The ship's picture and where the game puts it first.
SHIP_WIDTH, SHIP_HEIGHT, SHIP_START, SHIP_TOP = 64, 48, 288, 240
# The ship over the start screen's still.
SHIP_STILL = 'id="ship-still"'
ROWS_PER_FRAME = 5
# The background cut short before its scan, and the box the game shows for it.
BACKGROUND, START_OF_SCAN = "Ozadje.jpg", b"\xff\xda"
BROKEN_BOX = ["Zenk", "JPEG error #59.", "Invalid JPEG file structure: missing SOS marker"]


def decode_png(data):
    """The pixel rows of an 8-bit, non-interlaced RGB or RGBA PNG: (channels, rows)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    position, chunks, header = 8, [], None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytes(stride)
    for y in range(height):
        start = y * (stride + 1)
        line = unfilter(raw[start], raw[start + 1:start + 1 + stride], previous, channels)
        rows.append(line)
        previous = line
    return channels, rows


LOW7 = None


def add_bytes(a, b):
    """Bytewise a + b modulo 256, all bytes at once: the sevens low bits add without carrying
    into the next byte, and the top bits are the two tops' exclusive or."""
    global LOW7
    if LOW7 is None or len(LOW7) != len(a):
        LOW7 = (int.from_bytes(b"\x7f" * len(a), "big"), int.from_bytes(b"\x80" * len(a), "big"))
    low, high = LOW7
    x, y = int.from_bytes(a, "big"), int.from_bytes(b, "big")
    return (((x & low) + (y & low)) ^ ((x ^ y) & high)).to_bytes(len(a), "big")


def unfilter(kind, line, previous, channels):
    # The screenshots' encoder filters with None or Up when told to be fast; the other three
    # are undone byte by byte.
    if kind == 0:
        return bytes(line)
    if kind == 2:
        return add_bytes(line, previous)
    line = bytearray(line)
    for i in range(len(line)):
        left = line[i - channels] if i >= channels else 0
        up = previous[i]
        corner = previous[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + left) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 0xFF
        else:
            p = left + up - corner
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
            line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                  else corner)) & 0xFF
    return bytes(line)


def game_picture(browser, shot, checked=range(0, HEIGHT, 7)):
    """The game's picture out of a screenshot, after checking that each of its pixels is a
    square block (on the `checked` rows): 480 rows of 640 RGB triples as bytes."""
    rect = browser.evaluate("(() => { const r = canvas.getBoundingClientRect();"
                            " const k = devicePixelRatio;"
                            " return [r.left * k, r.top * k, r.width * k, r.height * k]; })()")
    left, top, width, height = (round(v) for v in rect)
    scale = width // WIDTH
    assert scale >= 1 and width == WIDTH * scale and height == HEIGHT * scale, rect
    channels, rows = shot

    def row(y, dx=0, dy=0):
        line = rows[top + y * scale + dy]
        picked = bytearray(3 * WIDTH)
        for c in range(3):
            first = (left + dx) * channels + c
            picked[c::3] = line[first:first + width * channels:channels * scale]
        return bytes(picked)

    picture = [row(y) for y in range(HEIGHT)]
    # No smoothing: every page pixel is a whole block of one colour.
    for y in checked:
        for dx in range(scale):
            for dy in range(scale):
                assert row(y, dx, dy) == picture[y], f"row {y} is smoothed"
    return picture, scale


def pixel(picture, x, y):
    return picture[y][3 * x:3 * x + 3]


def scroll_between(earlier, later):
    """How many rows the background moved down from one picture to the other, found on the
    left strip where the ship never comes while it flies right."""
    strip = 3 * 240
    best = []
    for shift in range(HEIGHT):
        wrong = sum(later[y][:strip] != earlier[(y - shift) % HEIGHT][:strip]
                    for y in range(HEIGHT))
        best.append((wrong, shift))
    best.sort()
    (wrong, shift), (runner_up, _) = best[0], best[1]
    assert wrong == 0 and runner_up > 20, f"no clear scroll: {best[:3]}"
    return shift


def ship_columns(earlier, later, shift):
    """Where the ship is across in `later`: the columns of its rows that differ from the
    background that `earlier`, shifted by `shift`, shows there."""
    xs = [x for y in range(SHIP_TOP, SHIP_TOP + SHIP_HEIGHT) for x in range(WIDTH)
          if pixel(later, x, y) != pixel(earlier, x, (y - shift) % HEIGHT)]
    assert xs, "no ship found"
    return min(xs), max(xs) + 1


def ship_in(frames, later):
    """The ship's columns in `later`, against an earlier picture whose own ship, shifted,
    lies clear of the ship's rows."""
    for earlier in frames:
        shift = scroll_between(earlier, later)
        assert shift % ROWS_PER_FRAME == 0, f"the background moved by {shift} rows"
        if SHIP_HEIGHT <= shift <= HEIGHT - 2 * SHIP_HEIGHT:
            return ship_columns(earlier, later, shift)
    raise AssertionError("no earlier picture scrolled far enough from this one")


def add_shot(browser, shots):
    picture, _ = game_picture(browser, decode_png(browser.screenshot()))
    shots.append(picture)


def hold_right(browser, shots, start, press, release):
    """Held right by `press`, the ship moves right, reaches the edge and stays there until
    `release`; `shots` holds earlier pictures of the game, `start` the ship's first columns."""
    press()
    time.sleep(0.3)
    add_shot(browser, shots)
    moving = ship_in(shots[:-1], shots[-1])
    assert moving[0] > start[0], f"the ship held right is at {moving}, not right of {start}"
    # However slowly the frames come, the ship reaches the edge and stays there.
    at_edge = tuple(x + WIDTH - SHIP_WIDTH - SHIP_START for x in start)
    deadline = time.time() + WAIT_SECONDS
    edge = moving
    while edge != at_edge and time.time() < deadline:
        time.sleep(0.2)
        add_shot(browser, shots)
        edge = ship_in(shots[:-1], shots[-1])
    time.sleep(0.4)
    add_shot(browser, shots)
    still = ship_in(shots[:-1], shots[-1])
    release()
    assert edge == at_edge and still == edge, f"at {edge}, then {still}, not at {at_edge}"
    print(f"ship held right: {moving}, then at the edge {edge} and stays")


def ship_pixels(folder):
    """Where the game draws the ship when it starts it, from its 24-bit bitmap: the (x, y) of
    each pixel that is not black, the colour it keys out."""
    data = (folder / SHIP).read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    assert (width, height, data[28]) == (SHIP_WIDTH, SHIP_HEIGHT, 24), "not the ship's bitmap"
    stride = (3 * width + 3) // 4 * 4
    row = lambda y: data[offset + (height - 1 - y) * stride:][:3 * width]
    return {(SHIP_START + x, SHIP_TOP + y) for y in range(height) for x in range(width)
            if row(y)[3 * x:3 * x + 3] != bytes(3)}


def hide_ship_still(index):
    html = index.read_text()
    assert SHIP_STILL in html
    index.write_text(html.replace(SHIP_STILL, SHIP_STILL + " hidden"))


def start_screen(browser, url, bare_url, ship):
    """Before the game starts the page shows its first page, the title and the keys: each of the
    ship's pixels is what the game shows there once it runs (the ship held still where it
    starts), and every other pixel is what the page with the ship's still hidden shows
    (`bare_url`), which has the background there."""
    rows = range(SHIP_TOP, SHIP_TOP + SHIP_HEIGHT)

    def still(at):
        offered_start(browser, at)
        browser.wait_for("[...document.images].every(image => image.complete)", "the still")
        return game_picture(browser, decode_png(browser.screenshot()), rows)[0]

    bare, shown = still(bare_url), still(url)
    words = browser.evaluate("[...document.querySelectorAll('#start h1, #controls')]"
                             ".map(element => element.checkVisibility() && element.textContent)")
    assert words == ["Zenk", "Arrow keys or a gamepad steer the ship. Escape ends the game."], \
        f"the start screen says {words}"
    colours = {pixel(bare, x, y) for y in rows for x in range(WIDTH)}
    assert len(colours) > 100, f"the still has {len(colours)} colours on the ship's rows"
    wrong = [(x, y) for y in range(HEIGHT) if shown[y] != bare[y] for x in range(WIDTH)
             if (x, y) not in ship and pixel(shown, x, y) != pixel(bare, x, y)]
    assert not wrong, f"the still differs from the background away from the ship at {wrong[:5]}"
    browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)
    browser.wait_for("line.textContent.includes('Arrow keys')", "the game to start")
    browser.wait_for("page.shown > 2", "the game's pages")
    game, _ = game_picture(browser, decode_png(browser.screenshot()))
    wrong = [(x, y) for x, y in sorted(ship) if pixel(shown, x, y) != pixel(game, x, y)]
    assert not wrong, (f"{len(wrong)} of the still's {len(ship)} ship pixels are not the game's,"
                       f" first at {wrong[0]}: {pixel(shown, *wrong[0])}"
                       f" for {pixel(game, *wrong[0])}")
    print(f"the start screen shows the background, the title, the keys and the ship's {len(ship)}"
          " pixels as the game shows them where it starts")


def offered_start(browser, url):
    browser.call("Page.navigate", url=url)
    browser.wait_for("typeof line !== 'undefined' && line.textContent.includes('to start')",
                     "the page to offer a start")


def play(browser, url, screenshot):
    browser.call("Page.navigate", url=url)
    browser.wait_for("typeof line !== 'undefined' && line.textContent.includes('to start')",
                     "the page to offer a start")
    browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)
    browser.wait_for("line.textContent.includes('Arrow keys')", "the game to start")
    time.sleep(0.3)
    # This Chromium draws WebGL in software, which costs more than the 2D canvas.
    assert browser.evaluate("page.screen.indices") is False, "the page took software WebGL"
    # The sound sleeps while nothing sounds; a beep wakes it for its tone alone.
    browser.wait_for("page.audio.state === 'suspended'", "the sound to sleep while silent")
    browser.evaluate("page.beep()")
    browser.wait_for("page.beeping && page.audio.state === 'running'", "the beep to sound")
    browser.wait_for("!page.beeping && page.audio.state === 'suspended'",
                     "the sound to sleep after the beep")

    shots = []

    def take():
        data = browser.screenshot()
        shot = decode_png(data)
        picture, scale = game_picture(browser, shot)
        shots.append(picture)
        return data, picture, scale

    take()
    counted = browser.evaluate("[page.shown, performance.now(), page.sleeps]")
    time.sleep(1.2)
    data, centred, scale = take()
    shown, now, sleeps = browser.evaluate("[page.shown, performance.now(), page.sleeps]")
    print(f"a frame every {(now - counted[1]) / (shown - counted[0]):.1f} ms, "
          f"{(sleeps - counted[2]) * 1000 / (now - counted[1]):.0f} idle wake-ups a second")
    first = shots[0]
    moved = scroll_between(first, centred)
    assert moved > 0 and moved % ROWS_PER_FRAME == 0, f"the background moved by {moved} rows"
    start = ship_in(shots[:1], centred)
    # Where the ship starts, centred; its picture's outer columns may match the background.
    box = (SHIP_START, SHIP_START + SHIP_WIDTH)
    assert box[0] <= start[0] < start[1] <= box[1] and start[1] - start[0] > SHIP_WIDTH // 2, \
        f"the ship starts at {start}, not within {box}"
    if screenshot:
        pathlib.Path(screenshot).write_bytes(data)
    print(f"scaled {scale}x; background moved {moved} rows; ship at {start}")

    # Listened to after the game's own listener, which must have kept the page from scrolling.
    browser.evaluate("window.addEventListener('keydown',"
                     " event => { window.scrollKept = event.defaultPrevented; })")
    hold_right(browser, shots, start,
               lambda: browser.key("keyDown", "ArrowRight", "ArrowRight"),
               lambda: browser.key("keyUp", "ArrowRight", "ArrowRight"))
    assert browser.evaluate("window.scrollKept") is True, "the arrow key would scroll the page"

    for kind in ("keyDown", "keyUp"):
        browser.key(kind, "Escape", "Escape")
    browser.wait_for("line.textContent.includes('The game has ended')", "the game to end")
    print("Escape ended the game: " + browser.evaluate("line.textContent"))


def broken_pictures(browser, cases):
    """A missing or broken picture: the page shows the game's error box with its exact caption
    and text and the cause under them; closed (by OK or by Escape, which the game must leave
    to the box), the page leaves full screen, shows the pointer, says what happened and plays
    again at Play again."""
    for url, shown, dismiss in cases:
        offered_start(browser, url)
        browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)
        browser.wait_for("document.getElementById('error').open", "the error box")
        said = browser.evaluate("['caption', 'text', 'cause'].map(part =>"
                                " document.getElementById('error-' + part).textContent)")
        assert said == shown, said
        print(f"the page shows {said}, dismissed by {dismiss}")
        if dismiss == "click":
            browser.click(*centre_of(browser, "#error button"))
        else:
            for kind in ("keyDown", "keyUp"):
                browser.key(kind, "Escape", "Escape")
        browser.wait_for("!document.getElementById('error').open", "the error box to close")
        browser.wait_for("!document.getElementById('start').hidden", "the page to offer again")
        state = browser.evaluate("[document.fullscreenElement === null, canvas.style.cursor,"
                                 " line.textContent, document.getElementById('play').textContent]")
        assert state == [True, "", f"The game stopped after an error: {shown[1]}"
                         " Play again starts it anew.", "Play again"], state
        browser.click(*centre_of(browser, "#play"))
        browser.wait_for("typeof line !== 'undefined' && line.textContent.includes('to start')",
                         "Play again to offer the game anew")


def plays_in_page(browser):
    """Two pictures half a second apart, exact, and the background moved between them."""
    before, _ = game_picture(browser, decode_png(browser.screenshot()))
    time.sleep(0.5)
    after, _ = game_picture(browser, decode_png(browser.screenshot()))
    assert scroll_between(before, after) > 0, "the game does not run in the page"


def webgl(browser, url):
    """Where WebGL draws (here in software, which the page would pass over), the picture is the
    same exact game. The caveat is lifted and the renderer's name kept from the page, as a
    browser on a graphics processor would pass both."""
    anywhere = browser.call("Page.addScriptToEvaluateOnNewDocument", source=(
        "const context = HTMLCanvasElement.prototype.getContext;"
        "HTMLCanvasElement.prototype.getContext = function(kind, options) {"
        " return context.call(this, kind, {...options, failIfMajorPerformanceCaveat: false}); };"
        "const extension = WebGL2RenderingContext.prototype.getExtension;"
        "WebGL2RenderingContext.prototype.getExtension = function(name) {"
        " return name === 'WEBGL_debug_renderer_info' ? null : extension.call(this, name); };"))
    offered_start(browser, url)
    browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)
    browser.wait_for("page.shown > 0", "the first page")
    assert browser.evaluate("page.screen.indices") is True, "the page did not take WebGL"
    plays_in_page(browser)
    print("through WebGL the picture is exact and scrolls")
    browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=anywhere["identifier"])


def offline(browser, folder):
    """After a first visit the page plays without the network; and a new build's files replace
    the kept ones at the visit after the one that found them."""
    server = serve(folder)
    url = f"http://127.0.0.1:{server.server_port}/"
    kept = "caches.keys().then(names => names.join(' '))"
    offered_start(browser, url)
    version = lambda: (folder / "sw.js").read_text().split("'zenk-")[1].split("'")[0]
    first = version()
    browser.wait_for(f"(async () => (await {kept}) === 'zenk-{first}')()", "the files kept")
    index = folder / "index.html"
    index.write_text(index.read_text().replace("<title>Zenk</title>",
                                               "<title>Zenk</title><!-- the new build -->"))
    finish(folder)
    assert version() != first
    offered_start(browser, url)
    browser.wait_for(f"(async () => (await {kept}) === 'zenk-{version()}')()",
                     "the new build's files kept")
    offered_start(browser, url)
    assert "the new build" in browser.evaluate("document.documentElement.outerHTML"), \
        "the worker serves the old build"
    print(f"a new build: the worker keeps zenk-{version()} in place of zenk-{first}")
    server.shutdown()
    browser.call("Network.enable")
    browser.call("Network.emulateNetworkConditions", offline=True, latency=0,
                 downloadThroughput=-1, uploadThroughput=-1)
    offered_start(browser, url)
    browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)
    browser.wait_for("page.shown > 0", "the first page offline")
    plays_in_page(browser)
    print("offline after a first visit: the game starts and plays")
    browser.call("Network.emulateNetworkConditions", offline=False, latency=0,
                 downloadThroughput=-1, uploadThroughput=-1)


def cut_before_scan(jpeg):
    data = jpeg.read_bytes()
    return data[:data.index(START_OF_SCAN)]


def finish(folder):
    """The build's last step again, on a page changed by hand: a new worker, new copies."""
    subprocess.run(["cmake", f"-DDIR={folder}", f"-DTEMPLATE={ROOT / 'web' / 'sw.js.in'}",
                    "-DBROTLI=brotli", "-P", str(ROOT / "web" / "Finish.cmake")], check=True)


def refusing_browser(browser, url):
    """A browser without full screen and Web Audio still plays the game in the page, and one
    without WebAssembly says that it cannot."""
    refuse = browser.call("Page.addScriptToEvaluateOnNewDocument", source=(
        "Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('no'));"
        "delete window.AudioContext; delete window.webkitAudioContext;"))["identifier"]
    browser.call("Page.navigate", url=url)
    browser.wait_for("typeof line !== 'undefined' && line.textContent.includes('to start')",
                     "the page to offer a start")
    browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)
    browser.wait_for("line.textContent.includes('Full screen was refused')", "the refusal")
    said = browser.evaluate("line.textContent")
    assert "Arrow keys" in said and "without its beep" in said, said
    plays_in_page(browser)
    print(f"refused full screen and sound: the page says {said!r} and the game runs")
    browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=refuse)

    no_wasm = browser.call("Page.addScriptToEvaluateOnNewDocument",
                           source="delete window.WebAssembly;")["identifier"]
    browser.call("Page.navigate", url=url)
    browser.wait_for("typeof line !== 'undefined' && line.textContent.includes('WebAssembly')",
                     "the page to say it cannot run")
    print("without WebAssembly: the page says " + repr(browser.evaluate("line.textContent")))
    browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=no_wasm)


def ship_start(browser):
    """Two pictures a second apart and the ship's columns in the second, once the game runs."""
    shots = []
    add_shot(browser, shots)
    time.sleep(1.2)
    add_shot(browser, shots)
    return shots, ship_in(shots[:1], shots[1])


def rect_of(browser, selector):
    return browser.evaluate(f"(() => {{ const r = document.querySelector('{selector}')"
                            ".getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom];"
                            " })()")


def centre_of(browser, selector):
    left, top, right, bottom = rect_of(browser, selector)
    return (left + right) / 2, (top + bottom) / 2


def touch(browser, kind, point):
    points = [{"x": point[0], "y": point[1]}] if kind != "touchEnd" else []
    browser.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)


# Phones held upright and on their side, and a window smaller than the picture.
SCREENS = [(390, 844, 3), (844, 390, 3), (400, 300, 1)]


def phone(browser, url):
    """On a touch screen the picture is whole and centred however the phone is held, the
    on-screen Right held moves the ship to the edge, and End ends the game as Escape does."""
    browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    browser.call("Emulation.setDeviceMetricsOverride", width=390, height=844,
                 deviceScaleFactor=3, mobile=True)
    offered_start(browser, url)
    assert "Tap to start" in browser.evaluate("line.textContent")
    for kind in ("touchStart", "touchEnd"):
        touch(browser, kind, (195, 600))
    browser.wait_for("line.textContent.includes('The arrows steer')", "the game to start")
    for width, height, ratio in SCREENS:
        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                     deviceScaleFactor=ratio, mobile=True)
        time.sleep(0.2)
        left, top, right, bottom = rect_of(browser, "#canvas")
        area = height - 24
        assert left >= 0 and top >= 0 and right <= width + 0.5 and bottom <= area + 0.5, \
            f"{width}x{height}: the picture at {left, top, right, bottom} is cut"
        assert abs(left - (width - right)) <= 1 and abs(top - (area - bottom)) <= 1, \
            f"{width}x{height}: the picture at {left, top, right, bottom} is not centred"
        assert abs((right - left) * 3 - (bottom - top) * 4) <= 2, "the picture is out of shape"
        for button in ("#right", "#end"):
            b_left, b_top, b_right, b_bottom = rect_of(browser, button)
            assert 0 <= b_left and b_right <= width and 0 <= b_top and b_bottom <= area, \
                f"{width}x{height}: {button} is off the screen"
        print(f"{width}x{height} at {ratio}x: the picture is whole at "
              f"{right - left:.0f}x{bottom - top:.0f}, the pad on the screen")
    # A tablet on its side, where the picture is exact and the ship can be followed in the
    # screenshots, the pad beside it.
    browser.call("Emulation.setDeviceMetricsOverride", width=1100, height=700,
                 deviceScaleFactor=1, mobile=True)
    shots, start = ship_start(browser)
    right = centre_of(browser, "#right")
    hold_right(browser, shots, start, lambda: touch(browser, "touchStart", right),
               lambda: touch(browser, "touchEnd", right))
    end = centre_of(browser, "#end")
    touch(browser, "touchStart", end)
    touch(browser, "touchEnd", end)
    browser.wait_for("line.textContent.includes('The game has ended')", "End to end the game")
    print("End ended the game: " + browser.evaluate("line.textContent"))
    browser.call("Emulation.setTouchEmulationEnabled", enabled=False)
    browser.call("Emulation.setDeviceMetricsOverride", width=VIEWPORT[0], height=VIEWPORT[1],
                 deviceScaleFactor=1, mobile=False)


# A standard gamepad whose buttons the test presses: 15 is the d-pad's right, 14 its left.
FAKE_GAMEPAD = """
window.fakePad = {connected: true, index: 0, id: 'fake', mapping: 'standard', axes: [0, 0, 0, 0],
                  buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
navigator.getGamepads = () => window.fakePad.connected ? [window.fakePad] : [];
"""


def pad_event(connected):
    kind = "gamepadconnected" if connected else "gamepaddisconnected"
    return (f"window.fakePad.connected = {str(connected).lower()};"
            f" window.dispatchEvent(Object.assign(new Event('{kind}'), {{gamepad: fakePad}}))")


def gamepad(browser, url):
    """A gamepad's d-pad steers as the arrow keys do; unplugged while held, its keys go up."""
    fake = browser.call("Page.addScriptToEvaluateOnNewDocument", source=FAKE_GAMEPAD)
    offered_start(browser, url)
    browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)
    browser.wait_for("line.textContent.includes('Arrow keys')", "the game to start")
    browser.evaluate(pad_event(True))
    shots, start = ship_start(browser)
    hold_right(browser, shots, start,
               lambda: browser.evaluate("fakePad.buttons[15].pressed = true"),
               lambda: browser.evaluate("fakePad.buttons[15].pressed = false"))
    # The ship keeps its speed once a key is up, so the release is seen as the page sends it.
    browser.evaluate("window.released = []; window.addEventListener('keyup',"
                     " event => released.push(event.code))")
    browser.evaluate("fakePad.buttons[14].pressed = true")
    time.sleep(0.3)
    assert "ArrowLeft" not in browser.evaluate("released"), "Left went up while held"
    browser.evaluate(pad_event(False))
    time.sleep(0.2)
    released = browser.evaluate("released")
    assert "ArrowLeft" in released, f"unplugged while held left, the page released {released}"
    print("gamepad: steered right to the edge; unplugged while held left, Left went up")
    browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=fake["identifier"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    page = pathlib.Path(args.page)
    with tempfile.TemporaryDirectory() as scratch:
        def copy(name, change):
            folder = pathlib.Path(scratch) / name
            shutil.copytree(page, folder)
            change(folder)
            finish(folder)
            return folder

        # Play looks for the ship over the scrolling picture: the other sprites draw nothing.
        ship_alone = copy("ship-alone", lambda folder: [write_unseen_sprite(folder / name)
                                                        for name in OTHER_SPRITES])
        # Without the ship's picture, and with the start screen's still of the ship hidden.
        without_ship = copy("without-ship", lambda folder: (
            (folder / SHIP).unlink(), hide_ship_still(folder / "index.html")))
        broken = copy("broken-background", lambda folder: (folder / BACKGROUND).write_bytes(
            cut_before_scan(page / BACKGROUND)))
        servers = [serve(ship_alone), serve(without_ship), serve(broken)]
        urls = [f"http://127.0.0.1:{server.server_port}/" for server in servers]
        browser = Browser(os.path.join(scratch, "profile"))
        try:
            play(browser, urls[0], args.screenshot)
            errors = browser.errors()
            assert not errors, f"errors on the console in normal play: {errors}"
            start_screen(browser, urls[0], urls[1], ship_pixels(page))
            phone(browser, urls[0])
            gamepad(browser, urls[0])
            webgl(browser, urls[0])
            missing = ["Zenk", f"Cannot open file /zenk/{SHIP}.", "No such file or directory"]
            broken_pictures(browser, [(urls[1], missing, "click"), (urls[1], missing, "Escape"),
                                      (urls[2], BROKEN_BOX, "click")])
            refusing_browser(browser, urls[0])
        finally:
            browser.close()
            for server in servers:
                server.shutdown()
        browser = Browser(os.path.join(scratch, "offline-profile"))
        try:
            offline(browser, copy("offline", lambda folder: None))
        finally:
            browser.close()
    print("browser test passed")


if __name__ == "__main__":
    sys.exit(main())
