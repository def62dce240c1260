#!/usr/bin/python3
"""The game's page in headless Chromium, measured (./scripts/web bench).

- CPU: the game's page and the plain canvas page (canvas.html here) play at the same time, each
  in its own Chromium with a 1280x1000 window, each picture at 2x and full screen, over the same
  10 s once both show their first frame; CPU is counted from /proc over all of each Chromium's
  processes. Side by side, both meet the same load from the rest of the machine, which moves a
  lone page's CPU by a fifth from one run to the next; both browsers are started, left a few
  seconds to their own start-up (half a core for a second, which would land on whichever was
  started last), and then given their pages at once. `ratio web_cpu_vs_canvas_page` is plain
  over ours, the median of ROUNDS such rounds.
- Wake-ups: `figure web_wakeups_per_second`, how often the game's page is woken: the tasks of
  the page's main thread that ran its script, a second, counted in Chromium's own trace (not
  by the page, which could miss some) over a round of its own, since tracing costs CPU. These
  are the wake-ups the page asks for, each an Asyncify round trip for the game. The context
  switches of all of Chromium's threads (800-1,700 a second) are mostly the browser's own
  threads at their own work; even those of the page's main thread alone (printed beside) are
  about 100 a second for the plain page too, which wakes its script 33 times: the rest is
  Chromium's messages about the frames it shows, which any page drawing as often gets.
- Loading: the first visit on an emulated slow 4G network (150 ms round trip, 1.6 Mbit/s
  down), from navigation until every file has arrived, the module is instantiated and the
  prompt shows: `figure web_ready_ms_slow4g`, the median of three.

Usage: page_bench.py PAGE_DIR
"""
import json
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
ROUNDS = 5
LAUNCH_SECONDS = 3  # a new Chromium's own start-up, before its page
TICKS = os.sysconf("SC_CLK_TCK")
PICTURE = (1280, 960)  # device pixels: 640x480 at 2x
# Trace events that mark the page's script being entered.
SCRIPT_ENTRIES = {"FunctionCall", "EvaluateScript"}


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
    """CPU seconds of the process tree under `root` so far, and each thread's voluntary context
    switches, by thread id."""
    seconds, switches = 0.0, {}
    for pid in descendants(root):
        try:
            fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
            seconds += (int(fields[11]) + int(fields[12])) / TICKS
            for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
                for line in (task / "status").read_text().splitlines():
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches[int(task.name)] = int(line.split()[1])
        except OSError:
            continue
    return seconds, switches


# What each page shows once a click can start it.
GAME_READY = "typeof line !== 'undefined' && line.textContent.includes('to start')"
PLAIN_READY = "typeof page !== 'undefined'"


def check_picture(browser, name):
    size = browser.evaluate("(() => { const r = document.querySelector('canvas')"
                            ".getBoundingClientRect(); const k = devicePixelRatio;"
                            " return [Math.round(r.width * k), Math.round(r.height * k)]; })()")
    if tuple(size) != PICTURE:
        raise AssertionError(f"the {name} page shows its picture at {size}, not {PICTURE}")


def trace_events(browser):
    """Ends the trace that Tracing.start began and returns its events."""
    browser.call("Tracing.end")
    events = []
    while True:
        while browser.events:
            message = browser.events.pop(0)
            if message.get("method") == "Tracing.dataCollected":
                events += message["params"]["value"]
            elif message.get("method") == "Tracing.tracingComplete":
                return events
        browser.events.append(json.loads(browser.socket.recv()))


def script_wakeups(events):
    """The page's main thread in a trace, and how many of its tasks ran the page's script:
    (thread id, count)."""
    mains = {(e["pid"], e["tid"]) for e in events
             if e.get("ph") == "M" and e["name"] == "thread_name"
             and e["args"]["name"] == "CrRendererMain"}
    best = (None, 0)
    for thread in mains:
        spans = sorted(((e["ts"], e["ts"] + e.get("dur", 0), e["name"]) for e in events
                        if e.get("ph") == "X" and (e["pid"], e["tid"]) == thread),
                       key=lambda span: (span[0], -span[1]))
        woken, task_end, counted = 0, -1, True
        for begin, end, name in spans:
            if begin >= task_end:  # a task of its own, not nested in the one before
                task_end, counted = end, False
            if name in SCRIPT_ENTRIES and not counted:
                woken, counted = woken + 1, True
        if woken >= best[1]:
            best = (thread[1], woken)
    return best


def play_round(profiles, pages, traced):
    """Both pages playing at once for PLAY_SECONDS after both have shown their first frame:
    each one's CPU seconds, and where `traced` its script's wake-ups and its main thread's
    context switches, each a second. The pages are loaded and clicked one right after the
    other, so that neither's start (its switch to full screen, the browser's notice of it)
    falls in the window alone. `profiles` is a folder for the browsers' profiles."""
    browsers, result = {}, {}
    try:
        for name, _, _ in pages:
            browsers[name] = Browser(os.path.join(profiles, name))
        time.sleep(LAUNCH_SECONDS)
        for name, url, _ in pages:
            browsers[name].call("Page.navigate", url=url)
        for name, _, ready in pages:
            browsers[name].wait_for(ready, f"the {name} page to offer a start")
        for browser in browsers.values():
            browser.click(VIEWPORT[0] // 2, VIEWPORT[1] // 2)
        for name, browser in browsers.items():
            browser.wait_for("typeof page !== 'undefined' && page.shown > 0", "the first frame")
            check_picture(browser, name)
        if traced:
            for browser in browsers.values():
                browser.call("Tracing.start", traceConfig={
                    "includedCategories": ["toplevel", "devtools.timeline"]})
        before = {name: usage(browser.process.pid) for name, browser in browsers.items()}
        time.sleep(PLAY_SECONDS)
        after = {name: usage(browser.process.pid) for name, browser in browsers.items()}
        for name, browser in browsers.items():
            result[name] = {"cpu": after[name][0] - before[name][0],
                            "webgl": browser.evaluate("page.screen ? page.screen.indices : null")}
            if traced:
                main, woken = script_wakeups(trace_events(browser))
                switches = after[name][1].get(main, 0) - before[name][1].get(main, 0)
                result[name].update(wakeups=woken / PLAY_SECONDS,
                                    main_wakeups=switches / PLAY_SECONDS)
    finally:
        for browser in browsers.values():
            browser.close()
    return result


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
    pages = [("plain", f"http://127.0.0.1:{servers[1].server_port}/canvas.html", PLAIN_READY),
             ("ours", f"http://127.0.0.1:{servers[0].server_port}/", GAME_READY)]
    ratios = []
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as scratch:
        woke = play_round(os.path.join(scratch, "traced"), pages, traced=True)
        print("web: the page draws through "
              + ("WebGL" if woke["ours"]["webgl"] else "a 2D canvas"))
        for name in ("plain", "ours"):
            print(f"web: {name} page, {woke[name]['wakeups']:.0f} wake-ups of its script a "
                  f"second; its main thread woke {woke[name]['main_wakeups']:.0f} times a second")
        for round_ in range(ROUNDS):
            # Each page is started first in turn.
            played = play_round(os.path.join(scratch, f"round-{round_}"),
                                pages[::-1] if round_ % 2 else pages, traced=False)
            cpu = {name: played[name]["cpu"] / PLAY_SECONDS * 100 for name in played}
            ratios.append(cpu["plain"] / cpu["ours"])
            print(f"web: round {round_ + 1}, plain page {cpu['plain']:.1f}% of a core, "
                  f"ours {cpu['ours']:.1f}%: {ratios[-1]:.3f}")
        loads = []
        for round_ in range(3):
            browser = Browser(os.path.join(scratch, f"load-{round_}"))
            try:
                loads.append(ready_ms(browser, pages[1][1]))
            finally:
                browser.close()
    for server in servers:
        server.shutdown()
    print(f"ratio web_cpu_vs_canvas_page {statistics.median(ratios):.3f}")
    print(f"figure web_wakeups_per_second {woke['ours']['wakeups']:.0f}")
    print(f"figure web_ready_ms_slow4g {statistics.median(loads):.0f}")


if __name__ == "__main__":
    main()
