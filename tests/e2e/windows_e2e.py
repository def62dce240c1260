#!/usr/bin/env python3
"""The Windows build's Salvek1.exe under 64-bit Wine on a virtual X display of exactly
640 x 480, with the screenshots and checks of game_e2e.py.

  windows_e2e.py SALVEK1.EXE ship       the picture scrolls down in steps of 5 rows; Right moves
                                        the ship to the right edge, where it stops; Escape ends
                                        it with status 0
  windows_e2e.py SALVEK1.EXE close      a close request (Alt+F4) ends it with status 0
  windows_e2e.py SALVEK1.EXE nopicture  a missing picture: the error line names it on stderr,
                                        and the game runs on
  windows_e2e.py HOST_TESTS.EXE session_end  the host's tests of the session's end, whose window
                                        Wine makes only on a display

WINEPREFIX says which Wine prefix to run in; by default the one that scripts/windows deps makes
in build-windows/. Exits 77 (skipped) where Xvfb, xwd, xdotool or
wine is missing."""

import os
import shutil
import subprocess
import sys
import time

import game_e2e
from game_e2e import PICTURES, SKIPPED, WIDTH, VirtualDisplay, fail

PREFIX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build-windows",
                      "wine")


class WineGame(game_e2e.Game):
    """Salvek1.exe under Wine on the given display, errors on stderr (ZENK_NO_MESSAGE_BOX);
    Wine's own server is left to end with the prefix."""

    def __init__(self, program, display):
        environment = dict(os.environ, DISPLAY=display.name, WINEDEBUG="-all",
                           ZENK_NO_MESSAGE_BOX="1")
        environment.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen(["wine", program], env=environment,
                                        stderr=subprocess.PIPE, text=True)
        self.display = display

    def window(self):
        """The game's window, once it shows; the pointer put on it, since a bare Xvfb gives
        the keyboard to whatever lies under the pointer."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            self.check_alive()
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Zenk"],
                                   env=dict(os.environ, DISPLAY=self.display.name),
                                   stdout=subprocess.PIPE, text=True, check=False).stdout.split()
            if found:
                self.display.run("xdotool", "mousemove", str(WIDTH // 2), "240")
                return found[0]
            time.sleep(0.2)
        fail("no window of the game's shows")


def ship_case(program):
    with game_e2e.game_copy(program) as exe, VirtualDisplay() as display, WineGame(exe, display) as game:
        game.window()
        _, _, shift, matching = game.scrolled_pair()
        game_e2e.check_scroll(shift, matching)
        left, right = game_e2e.steer_to_the_right_edge(game, display)
    print(f"windows e2e: scrolled {shift} rows; the ship went right and stopped at columns "
          f"{left}..{right}; Escape ended it")


def close_case(program):
    with game_e2e.game_copy(program) as exe, VirtualDisplay() as display, WineGame(exe, display) as game:
        game.window()
        game.first_picture()
        # Windows' own close request: Alt+F4 becomes WM_CLOSE in the window's default handling.
        display.run("xdotool", "key", "alt+F4")
        game.expect_exit("Alt+F4")
    print("windows e2e: Alt+F4 ended the game with status 0")


def no_picture_case(program):
    missing = PICTURES[0]
    with game_e2e.game_copy(program, missing=(missing,)) as exe, VirtualDisplay() as display, \
            WineGame(exe, display) as game:
        # The game names its pictures by its own path as Windows spells it: a Wine prefix maps
        # the Unix root to drive Z:. (winepath would say so too, but as a Wine process without
        # the display it could start the desktop without one.)
        folder = "Z:" + os.path.dirname(exe).replace("/", "\\")
        expected = f"Zenk: Cannot open file {folder}\\{missing}."
        line = game_e2e.expect_error_line(game, missing, expected)
    print(f"windows e2e: {line}")


def session_end_case(tests):
    with VirtualDisplay() as display:
        result = subprocess.run(["wine", tests, "--gtest_brief=1", "--gtest_filter=SessionEnd*"],
                                env=dict(os.environ, DISPLAY=display.name, WINEDEBUG="-all"),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                timeout=60, check=False)
    if result.returncode != 0 or "PASSED" not in result.stdout:
        fail(f"the session's end: status {result.returncode}\n{result.stdout}")
    print("windows e2e: the session's end was heard, and unheard it gave the display back")


def main():
    program, case = sys.argv[1], sys.argv[2]
    os.environ.setdefault("WINEPREFIX", os.path.normpath(PREFIX))
    missing = [tool for tool in ("Xvfb", "xwd", "xdotool", "wine") if shutil.which(tool) is None]
    if missing:
        print(f"windows e2e: skipped, {', '.join(missing)} missing")
        sys.exit(SKIPPED)
    # The prefix's desktop takes the display of the program that starts it: one started by a
    # program without one (a unit test) would leave every window uncreated, so the prefix's
    # server is let end first, and the cases run alone.
    subprocess.run(["wineserver", "-w"], check=True)
    cases = {"ship": ship_case, "close": close_case, "nopicture": no_picture_case,
             "session_end": session_end_case}
    cases[case](program)


if __name__ == "__main__":
    main()
