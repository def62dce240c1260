#!/usr/bin/env python3
"""The real Salvek1 where what it needs is scarce or broken: little memory or few files
(ulimit), and graphics drivers that are missing, crash or hang. Each case either plays and ends
on Escape with status 0, or ends with a non-zero status and one line on stderr that says what
it could not get; never a signal's death, an X error, or a display wrongly blamed. Where the
window surface shows the pages, no OpenGL library is left in the game's memory.

  scarce_e2e.py SALVEK1 CASE [DRIVERS]   CASE is one of CASES; DRIVERS, for the driver cases,
                                         the folder of the fake drivers' builds

Exits 77 (skipped) where Xvfb, xwd or xdotool is missing."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from game_e2e import PRESENTING, SKIPPED, Game, VirtualDisplay, fail  # noqa: E402

START_SECONDS = 30  # far more than a start takes, the trial renderer's 3 s included
# What must never be in the game's memory once it presents through the window surface.
GL_LIBRARIES = ("libGL.", "libGLX", "libEGL", "libLLVM", "swrast", "llvmpipe", "libgallium")
NEVER_SAID = ("X Error", "display could be opened", "double free", "corruption")

# case: (the shell's ulimit arguments, the drivers' folder below DRIVERS: None for Mesa's own,
# "" for an empty one)
CASES = {
    "plain": ([], None),
    "memory-100": (["-v", str(100 * 1024)], None),
    "memory-200": (["-v", str(200 * 1024)], None),
    "memory-400": (["-v", str(400 * 1024)], None),
    "memory-1000": (["-v", str(1000 * 1024)], None),
    "files-8": (["-n", "8"], None),
    "no-driver": ([], ""),
    "crashing-driver": ([], "driver_crashes"),
    "hanging-driver": ([], "driver_hangs"),
}


def gl_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        paths = {line.split()[-1] for line in maps if "/" in line}
    return sorted(p for p in paths if any(name in os.path.basename(p) for name in GL_LIBRARIES))


def playing_or_ended(game):
    """True once the game shows a page, False once it has ended."""
    deadline = time.monotonic() + START_SECONDS
    while time.monotonic() < deadline:
        if game.process.poll() is not None:
            return False
        if not game.display.screenshot().is_blank():
            return True
        time.sleep(0.1)
    fail(f"Salvek1 neither shows a page nor ends within {START_SECONDS} s")


def check_said(said, case):
    for words in NEVER_SAID:
        if words in said:
            fail(f"{case}: the game says {words!r}: {said!r}")


def run_case(salvek1, case, drivers):
    limits, driver = CASES[case]
    # --verbose: the line that says how pages reach the screen is what these cases read.
    command = ["sh", "-c", f'ulimit {" ".join(limits)} && exec "$0" --verbose', salvek1] \
        if limits else [salvek1, "--verbose"]
    variables = {}
    with tempfile.TemporaryDirectory() as empty:
        if driver is not None:
            variables["LIBGL_DRIVERS_PATH"] = os.path.join(drivers, driver) if driver else empty
        with VirtualDisplay() as display, Game(command, display, **variables) as game:
            if playing_or_ended(game):
                leftovers = gl_libraries(game.process.pid)
                display.run("xdotool", "key", "Escape")
                game.expect_exit("Escape")
                said = game.process.stderr.read()
                check_said(said, case)
                presenting = [line for line in said.splitlines() if PRESENTING in line]
                if not presenting:
                    fail(f"{case}: the game does not say how it presents: {said!r}")
                if "the window surface" in presenting[0] and leftovers:
                    fail(f"{case}: through the window surface, yet mapped: {leftovers}")
                if driver is not None and "the window surface (no hardware renderer" not in said:
                    fail(f"{case}: a broken driver leaves {presenting[0]!r}")
                print(f"e2e: {case}: plays, {presenting[0].split(PRESENTING)[1]}; Escape ends "
                      f"it with 0; {len(leftovers)} OpenGL libraries mapped")
                return
            status = game.process.wait()
            said = game.process.stderr.read()
    check_said(said, case)
    if status < 0:
        fail(f"{case}: Salvek1 died of {signal.Signals(-status).name}: {said!r}")
    if status == 0:
        fail(f"{case}: Salvek1 ended by itself with status 0: {said!r}")
    lines = [line for line in said.splitlines() if PRESENTING not in line]
    if len(lines) != 1:
        fail(f"{case}: Salvek1 ended with {status}, saying {len(lines)} lines: {said!r}")
    print(f"e2e: {case}: status {status}: {lines[0]}")


def main():
    salvek1, case = sys.argv[1], sys.argv[2]
    drivers = sys.argv[3] if len(sys.argv) > 3 else ""
    missing = [tool for tool in ("Xvfb", "xwd", "xdotool") if shutil.which(tool) is None]
    if missing:
        print(f"e2e: skipped, {', '.join(missing)} missing (./scripts/setup installs them)")
        sys.exit(SKIPPED)
    run_case(salvek1, case, drivers)


if __name__ == "__main__":
    main()
