#!/usr/bin/env python3
"""Ways out of the real Salvek1, and screens that change under it, on a virtual X display.

  exits_e2e.py SALVEK1 closed-out      started with stdout and stderr closed, it plays; Escape, 0
  exits_e2e.py SALVEK1 closed-all      the same with stdin closed too
  exits_e2e.py SALVEK1 frozen          SIGTERM with the X server stopped ends it within the 5 s
                                       grace, status 143
  exits_e2e.py SALVEK1 altf4           Alt+F4 without a window manager ends it with 0
  exits_e2e.py SALVEK1 altf4-wm        Alt+F4 under a window manager (its close request), 0
  exits_e2e.py SALVEK1 resolution      1280 x 1024 becomes 1024 x 768 mid-game: the whole page
                                       shows, centred; Escape ends it with 0 and no X error
  exits_e2e.py SALVEK1 deep30          a 30-bit screen shows the page
  exits_e2e.py SALVEK1 wayland-noseat  a Wayland compositor without an input seat: one line on
                                       stderr, status 1
  exits_e2e.py SALVEK1 wayland-seat    one with a seat: the game runs on it until SIGTERM

Exits 77 (skipped) where a tool the case needs is missing (xrandr, openbox, weston)."""

import contextlib
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from box_e2e import WindowManager  # noqa: E402
from game_e2e import EXIT_SECONDS, SKIPPED, Game, VirtualDisplay, fail  # noqa: E402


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
        fail(f"SIGTERM with the X server stopped gave status {status}: "
             f"{game.process.stderr.read().strip()}")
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


class Weston:
    """A Wayland compositor on a runtime folder of its own: headless (no input seat), or in a
    window on `display` (its keyboard and pointer a seat); stopped on leaving."""

    NAME = "zenk-wayland"

    def __init__(self, display=None):
        need("weston")
        self.display = display

    def __enter__(self):
        self.runtime = tempfile.TemporaryDirectory()
        environment = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
        environment["XDG_RUNTIME_DIR"] = self.runtime.name
        backend = "headless-backend.so"
        if self.display is not None:
            environment["DISPLAY"] = self.display.name
            backend = "x11-backend.so"
        self.process = subprocess.Popen(
            ["weston", f"--backend={backend}", f"--socket={self.NAME}", "--no-config"],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket_path = os.path.join(self.runtime.name, self.NAME)
        deadline = time.monotonic() + 20
        while not os.path.exists(socket_path):
            if self.process.poll() is not None or time.monotonic() > deadline:
                fail("weston did not start")
            time.sleep(0.1)
        return self

    def __exit__(self, *error):
        self.process.terminate()
        self.process.wait()
        self.runtime.cleanup()

    def game(self, program, *arguments):
        """Salvek1 on this compositor alone."""
        environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "SDL_VIDEODRIVER")}
        environment.update(WAYLAND_DISPLAY=self.NAME, XDG_RUNTIME_DIR=self.runtime.name,
                           ZENK_NO_MESSAGE_BOX="1")
        return subprocess.Popen([program, *arguments], env=environment, stderr=subprocess.PIPE,
                                text=True)


def wayland_without_seat_case(program):
    """A compositor with no input seat (SDL would crash starting on it): one line, status 1."""
    with Weston() as weston:
        game = weston.game(program)
        try:
            _, said = game.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            game.kill()
            fail("on a compositor without a seat the game runs on instead of stopping")
    lines = said.splitlines()
    if game.returncode != 1 or len(lines) != 1 or "has no input seat" not in lines[0]:
        fail(f"on a compositor without a seat: status {game.returncode}, stderr {said!r}")
    print(f"e2e: status 1: {lines[0]}")


def lines_until(stream, text, seconds=20):
    """The lines read up to the first that holds `text`, or up to the end or a silence."""
    said = [""]
    while text not in said[-1] and select.select([stream], [], [], seconds)[0]:
        said.append(stream.readline())
        if not said[-1]:
            break
    return said


def wayland_with_seat_case(program):
    """A compositor with a seat passes the probe, and the game runs on it until SIGTERM."""
    with VirtualDisplay() as display, Weston(display) as weston:
        # The presenting line that --verbose asks for says the game has taken the screen.
        game = weston.game(program, "--verbose")
        try:
            # SDL's window decorations may say first that they found no plugins.
            said = lines_until(game.stderr, "presenting through")
            if "presenting through" not in said[-1]:
                fail(f"on a compositor with a seat the game does not start: {said!r}")
            time.sleep(1)
            if game.poll() is not None:
                fail(f"on a compositor with a seat the game ended with status {game.returncode}")
            game.send_signal(signal.SIGTERM)
            status = game.wait(timeout=EXIT_SECONDS)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
    if status != 128 + signal.SIGTERM:
        fail(f"SIGTERM on Wayland gave status {status}")
    print("e2e: on a compositor with a seat the game ran until SIGTERM")


CASES = {
    "closed-out": lambda program: closed_streams_case(program, ">&- 2>&-"),
    "closed-all": lambda program: closed_streams_case(program, "<&- >&- 2>&-"),
    "frozen": frozen_server_case,
    "altf4": lambda program: alt_f4_case(program, manager=False),
    "altf4-wm": lambda program: alt_f4_case(program, manager=True),
    "resolution": resolution_case,
    "deep30": deep_colour_case,
    "wayland-noseat": wayland_without_seat_case,
    "wayland-seat": wayland_with_seat_case,
}


def main():
    program, case = sys.argv[1], sys.argv[2]
    need("Xvfb", "xwd", "xdotool")
    CASES[case](program)


if __name__ == "__main__":
    main()
