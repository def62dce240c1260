#!/usr/bin/python3
"""The game's page in headless Chromium, measured (./scripts/web bench).

- CPU: the game's page played for 10 s after its first frame against the plain canvas page
  (canvas.html here) for as long, in the same Chromium, both in a 1280x1000 window, counted
  from /proc over all of Chromium's processes; prints `ratio web_cpu_vs_canvas_page` (plain
  over ours) and `figure web_wakeups_per_second` (the context switches of Chromium's threads
  a second while the game plays: how often it wakes).
- Loading: the first visit on an emulated slow 4G network (150 ms round trip, 1.6 Mbit/s
  down), from navigation until every file has arrived, the module is instantiated and the
  prompt shows: `figure web_ready_ms_slow4g`, the median of three.

Usage: page_bench.py PAGE_DIR
"""
import os
import pathlib
import statistics
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path[:0] = [str(HERE.parent), str(HERE.parents[1] / "tests" / "web")]
from devtools import VIEWPORT, Browser  # noqa: E402
from serve import serve  # noqa: E402

PLAY_SECONDS = 10
ROUNDS = 2
TICKS = os.sysconf("SC_CLK_TCK")


def descendants(root):
    """Process ids of `root` and everything it started."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stat = pathlib.Path(f"/proc/{entry}/stat").read_text()
            except OSError:
                continue
            parents[int(entry)] = int(stat.rsplit(")", 1)[1].split()[1])
    found, grown = {root}, True
    while grown:
        more = {pid for pid, parent in parents.items() if parent in found} - found
        found |= more
        grown = bool(more)
    return found


def usage(root):
    """(CPU seconds, context switches) of the process tree under `root` so far."""
    seconds, switches = 0.0, 0
    for pid in descendants(root):
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
            seconds += (int(fields[11]) + int(fields[12])) / TICKS
            for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
                for line in (task / "status").read_text().splitlines():
                    if "ctxt_switches:" in line:
                        switches += int(line.split()[1])
        except OSError:
            continue
    return seconds, switches


def played(browser, url, start):
    """CPU seconds and wake-ups a second over PLAY_SECONDS of play after the first frame."""
    browser.call("Page.navigate", url=url)
    start(browser)
    browser.wait_for("typeof page !== 'undefined' && page.shown > 0", "the first frame")
    before, woken = usage(browser.process.pid)
    time.sleep(PLAY_SECONDS)
    after, woke = usage(browser.process.pid)
    return after - before, (woke - woken) / PLAY_SECONDS


def start_game(browser):
    browser.wait_for("typeof line !== 'undefined' && line.textContent.includes('to start')",
                     "the page to offer a start")
    browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)


def ready_ms(browser, url):
    browser.call("Network.enable")
    browser.call("Network.setCacheDisabled", cacheDisabled=True)
    browser.call("Network.emulateNetworkConditions", offline=False, latency=150,
                 downloadThroughput=1.6e6 / 8, uploadThroughput=750e3 / 8)
    browser.call("Page.navigate", url=url)
    browser.wait_for("performance.getEntriesByName('zenk-ready').length > 0", "the prompt")
    return browser.evaluate("performance.getEntriesByName('zenk-ready')[0].startTime")


def main():
    page = pathlib.Path(sys.argv[1])
    servers = [serve(page), serve(HERE)]
    ours = f"http://127.0.0.1:{servers[0].server_port}/"
    plain = f"http://127.0.0.1:{servers[1].server_port}/canvas.html"
    cpu = {"ours": 0.0, "plain": 0.0}
    wakeups = []
    with tempfile.TemporaryDirectory() as scratch:
        for round_ in range(ROUNDS):
            for name, url, start in (("plain", plain, lambda b: None),
                                     ("ours", ours, start_game)):
                browser = Browser(os.path.join(scratch, f"{name}-{round_}"))
                try:
                    seconds, woke = played(browser, url, start)
                    if name == "ours":
                        print("web: the page draws through "
                              + ("WebGL" if browser.evaluate("page.screen.indices")
                                 else "a 2D canvas"))
                        wakeups.append(woke)
                finally:
                    browser.close()
                cpu[name] += seconds
                print(f"web: {name} page, {seconds / PLAY_SECONDS * 100:.1f}% of a core, "
                      f"{woke:.0f} wake-ups a second")
        loads = []
        for round_ in range(3):
            browser = Browser(os.path.join(scratch, f"load-{round_}"))
            try:
                loads.append(ready_ms(browser, ours))
            finally:
                browser.close()
    for server in servers:
        server.shutdown()
    print(f"ratio web_cpu_vs_canvas_page {cpu['plain'] / cpu['ours']:.3f}")
    print(f"figure web_wakeups_per_second {statistics.median(wakeups):.0f}")
    print(f"figure web_ready_ms_slow4g {statistics.median(loads):.0f}")


if __name__ == "__main__":
    main()
