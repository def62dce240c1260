#!/usr/bin/python3
"""The game's page in headless Chromium, driven through the DevTools protocol.

Normal play: the page starts at a click, the background scrolls down by whole frames of 5 rows,
the ship held right moves right and stops at the edge, Escape ends the game and the page says
so, and nothing is logged as an error. Then, with the ship's picture missing, the page shows the
game's error box with its exact caption and text; a browser that refuses full screen and sound
still plays in the page, and one without WebAssembly says that it cannot.

Usage: browser_test.py PAGE_DIR [--screenshot PNG]
"""
import argparse
import base64
import functools
import http.server
import json
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

import websocket

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "e2e"))
from game_e2e import OTHER_SPRITES, SHIP, write_unseen_sprite  # noqa: E402

WIDTH, HEIGHT = 640, 480
# The ship's picture and where the game puts it first.
SHIP_WIDTH, SHIP_HEIGHT, SHIP_START, SHIP_TOP = 64, 48, 288, 240
ROWS_PER_FRAME = 5
# Room for a 2x picture above the page's one-line hint, so that scaling is seen too.
VIEWPORT = (1280, 1000)
WAIT_SECONDS = 20


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(Quiet, directory=str(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Browser:
    """One headless Chromium with one page, and the protocol's events as they came."""

    def __init__(self, profile):
        self.process = subprocess.Popen(
            ["/usr/bin/chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
             "--disable-dev-shm-usage", "--no-first-run", "--remote-debugging-port=0",
             f"--user-data-dir={profile}", f"--window-size={VIEWPORT[0]},{VIEWPORT[1]}",
             "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = pathlib.Path(profile) / "DevToolsActivePort"
        deadline = time.time() + WAIT_SECONDS
        while not port_file.exists() or not port_file.read_text().strip():
            if time.time() > deadline or self.process.poll() is not None:
                raise RuntimeError("chromium did not open its DevTools port")
            time.sleep(0.05)
        port = port_file.read_text().split()[0]
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as answer:
            target = next(t for t in json.load(answer) if t["type"] == "page")
        self.socket = websocket.create_connection(target["webSocketDebuggerUrl"])
        self.next_id = 0
        self.events = []
        for domain in ("Page", "Runtime", "Log"):
            self.call(f"{domain}.enable")
        self.call("Emulation.setDeviceMetricsOverride", width=VIEWPORT[0], height=VIEWPORT[1],
                  deviceScaleFactor=1, mobile=False)

    def close(self):
        self.socket.close()
        self.process.kill()
        self.process.wait()

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result["result"].get("value")

    def wait_for(self, expression, what):
        deadline = time.time() + WAIT_SECONDS
        while not self.evaluate(expression):
            if time.time() > deadline:
                raise AssertionError(f"timed out waiting for {what}; the page says: "
                                     f"{self.evaluate('line.textContent')!r}")
            time.sleep(0.05)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def key(self, kind, name, code):
        self.call("Input.dispatchKeyEvent", type=kind, key=name, code=code,
                  windowsVirtualKeyCode=code_of(name), nativeVirtualKeyCode=code_of(name))

    def screenshot(self):
        data = base64.b64decode(self.call("Page.captureScreenshot", format="png",
                                             optimizeForSpeed=True)["data"])
        return data, decode_png(data)

    def errors(self):
        """What the console, the log and uncaught exceptions said at error level."""
        found = []
        for event in self.events:
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
                found.append(" ".join(str(a.get("value", a.get("description")))
                                      for a in params["args"]))
            elif method == "Runtime.exceptionThrown":
                found.append(params["exceptionDetails"].get("text", "exception"))
            elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
                found.append(params["entry"]["text"])
        return found


def code_of(name):
    return {"ArrowRight": 39, "Escape": 27}[name]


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


def game_picture(browser, shot):
    """The game's picture out of a screenshot, after checking that each of its pixels is a
    square block: 480 rows of 640 RGB triples as bytes."""
    rect = browser.evaluate("(() => { const r = canvas.getBoundingClientRect();"
                            " return [r.left, r.top, r.width, r.height]; })()")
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
    for y in range(0, HEIGHT, 7):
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


def play(browser, url, screenshot):
    browser.call("Page.navigate", url=url)
    browser.wait_for("typeof line !== 'undefined' && line.textContent.includes('to start')",
                     "the page to offer a start")
    browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)
    browser.wait_for("line.textContent.includes('Arrow keys')", "the game to start")
    time.sleep(0.3)

    shots = []

    def take():
        data, shot = browser.screenshot()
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
    browser.key("keyDown", "ArrowRight", "ArrowRight")
    assert browser.evaluate("window.scrollKept") is True, "the arrow key would scroll the page"
    time.sleep(0.3)
    take()
    moving = ship_in(shots[:-1], shots[-1])
    assert moving[0] > start[0], f"the ship held right is at {moving}, not right of {start}"
    # However slowly the frames come, the ship reaches the edge and stays there.
    at_edge = tuple(x + WIDTH - SHIP_WIDTH - SHIP_START for x in start)
    deadline = time.time() + WAIT_SECONDS
    edge = moving
    while edge != at_edge and time.time() < deadline:
        time.sleep(0.2)
        take()
        edge = ship_in(shots[:-1], shots[-1])
    time.sleep(0.4)
    take()
    still = ship_in(shots[:-1], shots[-1])
    browser.key("keyUp", "ArrowRight", "ArrowRight")
    assert edge == at_edge and still == edge, f"at {edge}, then {still}, not at {at_edge}"
    print(f"ship held right: {moving}, then at the edge {edge} and stays")

    for kind in ("keyDown", "keyUp"):
        browser.key(kind, "Escape", "Escape")
    browser.wait_for("line.textContent.includes('The game has ended')", "the game to end")
    print("Escape ended the game: " + browser.evaluate("line.textContent"))


def missing_ship(browser, url):
    # The box closes on its OK button and on Escape, which the game must leave to the box.
    for dismiss in ("click", "Escape"):
        browser.call("Page.navigate", url=url)
        browser.wait_for("typeof line !== 'undefined' && line.textContent.includes('to start')",
                         "the page to offer a start")
        browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)
        browser.wait_for("document.getElementById('error').open", "the error box")
        shown = browser.evaluate("[document.getElementById('error-caption').textContent,"
                                 " document.getElementById('error-text').textContent]")
        assert shown == ["Zenk", f"Cannot open file /zenk/{SHIP}."], shown
        print(f"missing ship: the page shows {shown}, dismissed by {dismiss}")
        if dismiss == "click":
            browser.click(*browser.evaluate(
                "(() => { const r = document.querySelector('#error button')"
                ".getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];"
                " })()"))
        else:
            for kind in ("keyDown", "keyUp"):
                browser.key(kind, "Escape", "Escape")
        browser.wait_for("!document.getElementById('error').open", "the error box to close")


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
    _, shot = browser.screenshot()
    before, _ = game_picture(browser, shot)
    time.sleep(0.5)
    _, shot = browser.screenshot()
    after, _ = game_picture(browser, shot)
    assert scroll_between(before, after) > 0, "the game does not run in the page"
    print(f"refused full screen and sound: the page says {said!r} and the game runs")
    browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=refuse)

    no_wasm = browser.call("Page.addScriptToEvaluateOnNewDocument",
                           source="delete window.WebAssembly;")["identifier"]
    browser.call("Page.navigate", url=url)
    browser.wait_for("typeof line !== 'undefined' && line.textContent.includes('WebAssembly')",
                     "the page to say it cannot run")
    print("without WebAssembly: the page says " + repr(browser.evaluate("line.textContent")))
    browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=no_wasm)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    page = pathlib.Path(args.page)
    with tempfile.TemporaryDirectory() as scratch:
        # Play looks for the ship over the scrolling picture: the other sprites draw nothing.
        ship_alone = pathlib.Path(scratch) / "ship-alone"
        shutil.copytree(page, ship_alone)
        for name in OTHER_SPRITES:
            write_unseen_sprite(ship_alone / name)
        without_ship = pathlib.Path(scratch) / "without-ship"
        shutil.copytree(page, without_ship)
        (without_ship / SHIP).unlink()
        servers = [serve(ship_alone), serve(without_ship)]
        browser = Browser(os.path.join(scratch, "profile"))
        try:
            play(browser, f"http://127.0.0.1:{servers[0].server_port}/", args.screenshot)
            errors = browser.errors()
            assert not errors, f"errors on the console in normal play: {errors}"
            missing_ship(browser, f"http://127.0.0.1:{servers[1].server_port}/")
            refusing_browser(browser, f"http://127.0.0.1:{servers[0].server_port}/")
        finally:
            browser.close()
            for server in servers:
                server.shutdown()
    print("browser test passed")


if __name__ == "__main__":
    sys.exit(main())
