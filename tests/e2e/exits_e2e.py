#!/usr/bin/env python3
"""Ways out of the real Salvek1, and screens that change under it, on a virtual X display.

  exits_e2e.py SALVEK1 CASE     CASE is one of the CASES below

Exits 77 (skipped) where a tool the case needs is missing."""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from box_e2e import WindowManager  # noqa: E402
from game_e2e import SKIPPED, Game, VirtualDisplay, fail  # noqa: E402


def need(*tools):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        print(f"e2e: skipped, {', '.join(missing)} missing (./scripts/setup installs them)")
        sys.exit(SKIPPED)


def closed_streams_case(program, closed):
    """Started with standard streams closed (`closed` as the shell says it): it plays, and
    Escape ends it with 0. Its messages have nowhere to go, so only the screen tells."""
    with VirtualDisplay() as display, \
            Game(["sh", "-c", f'exec "$0" {closed}', program], display) as game:
        game.first_picture()
        display.run("xdotool", "key", "Escape")
        game.expect_exit("Escape")
    print(f"e2e: started with {closed}, it played and Escape ended it with 0")


def alt_f4_case(program, manager):
    """Alt+F4 while playing ends the game with 0: the window manager's close request where one
    runs, the host's own reading of the key where none does."""
    with VirtualDisplay() as display, contextlib.ExitStack() as stack:
        if manager:
            stack.enter_context(WindowManager(display))
        game = stack.enter_context(Game(program, display))
        game.first_picture()
        display.run("xdotool", "key", "alt+F4")
        game.expect_exit("Alt+F4")
    print(f"e2e: Alt+F4 {'under' if manager else 'without'} a window manager ended it with 0")


def frozen_server_case(program):
    """SIGTERM while the X server is stopped: the loop is stuck in Xlib, and the grace of 5 s
    bounds everything, the attempt to give the display back included."""
    grace = 5
    with VirtualDisplay() as display, Game(program, display) as game:
        game.first_picture()
        display.server.send_signal(signal.SIGSTOP)
        try:
            # A frame's X calls, then the loop is stuck in them.
            time.sleep(0.5)
            start = time.monotonic()
            game.process.send_signal(signal.SIGTERM)
            try:
                status = game.process.wait(timeout=grace * 3)
            except subprocess.TimeoutExpired:
                fail(f"SIGTERM with the X server stopped: still running after {grace * 3} s")
            took = time.monotonic() - start
        finally:
            display.server.send_signal(signal.SIGCONT)
    if status != 128 + signal.SIGTERM:
        fail(f"SIGTERM with the X server stopped gave status {status}")
    # A second of slack for a loaded machine; a second grace period would take 10 s.
    if took > grace + 1:
        fail(f"SIGTERM with the X server stopped took {took:.1f} s, not the {grace} s of grace")
    print(f"e2e: SIGTERM with the X server stopped ended it in {took:.1f} s, status {status}")


def lit_box(shot):
    """Left, top, right and bottom of the rows and columns that are not all black."""
    width = len(shot.rows[0]) // 4
    black = bytes(4 * width)
    rows = [y for y, row in enumerate(shot.rows) if row.strip(b"\0")]
    columns = [x for x in range(width) if any(shot.rows[y][4 * x:4 * x + 3] != black[:3]
                                              for y in rows[::8])]
    return columns[0], rows[0], columns[-1], rows[-1]


def resolution_case(program):
    """A resolution change mid-game, with no window manager to re-place the window: the whole
    page shows on the new screen, centred, and leaving full screen raises no X error."""
    need("xrandr")
    before, after = (1280, 1024), (1024, 768)
    with VirtualDisplay("+extension", "RANDR", size=before) as display, \
            Game(program, display) as game:
        game.first_picture()
        # Xvfb has one mode, larger than the new screen: xrandr turns the output off to shrink
        # the screen and then fails to turn it on again, as when a monitor goes away.
        subprocess.run(["xrandr", "--fb", f"{after[0]}x{after[1]}"],
                       env=dict(os.environ, DISPLAY=display.name), stderr=subprocess.DEVNULL,
                       check=False)
        display.size = after
        time.sleep(1)
        shot = game.first_picture()
        # The page at its largest whole scale on 1024 x 768 (1) in the middle.
        expected = (192, 144, 192 + 639, 144 + 479)
        if lit_box(shot) != expected:
            fail(f"after the change the picture covers {lit_box(shot)}, not the whole page at "
                 f"{expected}")
        display.run("xdotool", "key", "Escape")
        game.expect_exit("Escape after the change")
        said = game.process.stderr.read()
    if "X Error" in said:
        fail(f"leaving full screen after the change raised an X error: {said!r}")
    print(f"e2e: after {before} became {after} the whole page showed at {expected}; "
          "Escape ended it with 0")


def deep_colour_case(program):
    """A screen of 30 bits a pixel, which SDL cannot name: the page shows in its own colours."""
    with VirtualDisplay(depth=30) as display, Game(program, display) as game:
        shot = game.first_picture()
        distinct = len(set(shot.rows))
        display.run("xdotool", "key", "Escape")
        game.expect_exit("Escape")
    if distinct < len(shot.rows) // 2:
        fail(f"on a 30-bit screen only {distinct} different rows show: not the background")
    print(f"e2e: on a 30-bit screen the page showed ({distinct} different rows)")


CASES = {
    "closed-out": lambda program: closed_streams_case(program, ">&- 2>&-"),
    "closed-all": lambda program: closed_streams_case(program, "<&- >&- 2>&-"),
    "frozen": frozen_server_case,
    "altf4": lambda program: alt_f4_case(program, manager=False),
    "altf4-wm": lambda program: alt_f4_case(program, manager=True),
    "resolution": resolution_case,
    "deep30": deep_colour_case,
}


def main():
    program, case = sys.argv[1], sys.argv[2]
    need("Xvfb", "xwd", "xdotool")
    CASES[case](program)


if __name__ == "__main__":
    main()
