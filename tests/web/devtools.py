"""One headless Chromium with one page, driven through the DevTools protocol (Debian's
python3-websocket), for the page's test and its benchmark."""
import base64
import json
import os
import pathlib
import shutil
import subprocess
import time
import urllib.request

import websocket

# Room for a 2x picture above the page's one-line hint, so that scaling is seen too.
VIEWPORT = (1280, 1000)
WAIT_SECONDS = 20


def chromium():
    """The browser: CHROMIUM where set, else the chromium on PATH (Debian's /usr/bin/chromium)."""
    return os.environ.get("CHROMIUM") or shutil.which("chromium") or "/usr/bin/chromium"


def sandbox_flags():
    """Chromium will not start as root inside its sandbox; anyone else keeps it."""
    return ["--no-sandbox"] if os.geteuid() == 0 else []


class Browser:
    """One headless Chromium with one page, and the protocol's events as they came."""

    def __init__(self, profile, flags=("--disable-gpu",)):
        self.process = subprocess.Popen(
            [chromium(), "--headless=new", *sandbox_flags(), *flags,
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
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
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
        """The page as PNG bytes."""
        return base64.b64decode(self.call("Page.captureScreenshot", format="png",
                                          optimizeForSpeed=True)["data"])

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
