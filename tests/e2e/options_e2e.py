#!/usr/bin/env python3
"""The game's command line as a player uses it, through a link named zenk as the installed game
is: help, version and bad options without any display; the page in a window at a whole scale,
the way pages are presented said only with --verbose.

  options_e2e.py SALVEK1 cli | window | verbose

window and verbose exit 77 (skipped) where Xvfb, xwd or xdotool is missing."""

import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from game_e2e import (EXIT_SECONDS, HEIGHT, PRESENTING, SKIPPED, WIDTH, Game,  # noqa: E402
                      Screenshot, VirtualDisplay, fail)

BAD_STATUS = 2
SCREEN = (1600, 1200)  # holds the page twice over, but not three times


@contextlib.contextmanager
def installed(program):
    """A folder on PATH holding `zenk`, a link to the game, as the installed game is."""
    with tempfile.TemporaryDirectory() as folder:
        os.symlink(os.path.realpath(program), os.path.join(folder, "zenk"))
        yield dict(os.environ, PATH=folder + os.pathsep + os.environ.get("PATH", ""))


def run(command, environment, **options):
    return subprocess.run(command, env=environment, capture_output=True, text=True,
                          timeout=EXIT_SECONDS * 2, check=False, **options)


def cli_case(program):
    with installed(program) as environment:
        said = run(["zenk", "--help"], environment)
        if said.returncode != 0 or not said.stdout.startswith("Usage: zenk ") or said.stderr:
            fail(f"zenk --help: status {said.returncode}, {said.stdout[:40]!r}, {said.stderr!r}")
        said = run(["zenk", "--version"], environment)
        if said.returncode != 0 or not re.fullmatch(r"zenk \d+\.\d+\S*\n", said.stdout):
            fail(f"zenk --version: status {said.returncode}, {said.stdout!r}")
        for arguments, error in ((["--bogus"], "unknown option '--bogus'"),
                                 (["--window", "--scale", "0"], "--scale takes a whole number"),
                                 (["--scale"], "--scale needs a value")):
            said = run(["zenk", *arguments], environment)
            lines = said.stderr.splitlines()
            if (said.returncode != BAD_STATUS or said.stdout or len(lines) != 1
                    or not lines[0].startswith(f"zenk: {error}")):
                fail(f"zenk {' '.join(arguments)}: status {said.returncode}, {said.stderr!r}")
        # Help that cannot be written is a failure the caller sees.
        with open("/dev/full", "w") as full:
            status = subprocess.run(["zenk", "--help"], env=environment, stdout=full,
                                    stderr=subprocess.DEVNULL, check=False).returncode
        if status == 0:
            fail("zenk --help into a full device ended with status 0")
        # Without a display the hint runs the game as it was started, with no library's noise.
        bare = {k: v for k, v in environment.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")}
        said = run(["zenk", "--window"], dict(bare, ZENK_NO_MESSAGE_BOX="1"))
        hint = 'xvfb-run -s "-screen 0 1024x768x24" zenk\n'
        if said.returncode != 1 or not said.stderr.startswith("zenk: no display") \
                or not said.stderr.endswith(hint) or len(said.stderr.splitlines()) != 1:
            fail(f"zenk without a display: status {said.returncode}, {said.stderr!r}")
    print("e2e: zenk --help, --version, bad options (status 2) and the no-display hint as zenk")


def need_display_tools():
    missing = [tool for tool in ("Xvfb", "xwd", "xdotool") if shutil.which(tool) is None]
    if missing:
        print(f"e2e: skipped, {', '.join(missing)} missing (./scripts/setup installs them)")
        sys.exit(SKIPPED)


def window_geometry(display):
    """The game's window: its id, and where it lies on the screen (x, y, width, height)."""
    said = display.run("xdotool", "search", "--name", "Zenk", "getwindowgeometry", "--shell")
    values = dict(line.split("=") for line in said.decode().split())
    return values["WINDOW"], tuple(int(values[name]) for name in ("X", "Y", "WIDTH", "HEIGHT"))


def window_shot(display, window, size):
    """The window's own pixels: beside other windows xwd cannot read the root at 32 bits."""
    deadline = time.monotonic() + 30
    while True:
        dump = display.run("xwd", "-id", window, "-silent")
        shot = Screenshot(dump, size)
        if not shot.is_blank() or time.monotonic() > deadline:
            return shot
        time.sleep(0.2)


def window_case(program):
    need_display_tools()
    with installed(program) as environment:
        zenk = shutil.which("zenk", path=environment["PATH"])
        for arguments, scale in ((["--window"], 2), (["--window", "--scale", "1"], 1),
                                 (["--scale=3", "--window"], 3)):
            with VirtualDisplay(size=SCREEN) as display, \
                    Game([zenk, *arguments], display) as game:
                time.sleep(1)
                game.check_alive()
                window, (x, y, width, height) = window_geometry(display)
                if (width, height) != (WIDTH * scale, HEIGHT * scale):
                    fail(f"zenk {' '.join(arguments)}: a window of {width} x {height}, "
                         f"not scale {scale}")
                # xwd reads only what lies on the screen; a window larger than it is asked for.
                if width <= SCREEN[0] and height <= SCREEN[1]:
                    check_whole_pixels(window_shot(display, window, (width, height)), scale,
                                       arguments)
                display.run("xdotool", "mousemove", str(max(x, 0) + 10), str(max(y, 0) + 10))
                display.run("xdotool", "key", "Escape")
                game.expect_exit(f"Escape in zenk {' '.join(arguments)}")
                said = game.process.stderr.read()
                if said:
                    fail(f"zenk {' '.join(arguments)} said {said!r} on stderr")
    print("e2e: --window shows the page at the largest whole scale that fits, or at --scale's"
          " even where that does not fit")


def check_whole_pixels(shot, scale, arguments):
    """Each page pixel a scale x scale block."""
    for row in range(0, HEIGHT * scale, scale):
        line = shot.rows[row]
        for copy in range(1, scale):
            if shot.rows[row + copy] != line:
                fail(f"zenk {' '.join(arguments)}: rows {row} and {row + copy} of the window differ")
        pixels = [line[i:i + 4] for i in range(0, len(line), 4)]
        if any(pixels[i] != pixels[i + copy] for i in range(0, len(pixels), scale)
               for copy in range(1, scale)):
            fail(f"zenk {' '.join(arguments)}: row {row} is not whole pixels")


def verbose_case(program):
    """Only --verbose says how pages reach the screen, once."""
    need_display_tools()
    for arguments, lines in (([], 0), (["--verbose"], 1)):
        with VirtualDisplay() as display, Game([program, *arguments], display) as game:
            game.first_picture()
            display.run("xdotool", "key", "Escape")
            game.expect_exit("Escape")
            said = [line for line in game.process.stderr.read().splitlines() if PRESENTING in line]
            if len(said) != lines:
                fail(f"with {arguments or 'no options'} the game said {said!r}")
    print("e2e: only --verbose says how pages reach the screen")


def main():
    program, case = sys.argv[1], sys.argv[2]
    {"cli": cli_case, "window": window_case, "verbose": verbose_case}[case](program)


if __name__ == "__main__":
    main()
