#!/usr/bin/env python3
"""The real Salvek1 under Xvfb and zenk-replay, given the same keys, leave the ship in the same
place. Real key presses land on frames loosely, so each sequence holds its keys for seconds and
ends with the ship at rest against an edge, or with the game closed, whatever the frame timing.

  replay_e2e.py SALVEK1 ZENK_REPLAY held     Right to the edge, Left over it to the other edge,
                                             Right released first: the held Right is no new
                                             press, so the ship stays at the left edge
  replay_e2e.py SALVEK1 ZENK_REPLAY latched  Escape tapped while Left holds the ship at the edge:
                                             the game closes only once Left is released

Exits 77 (skipped) where Xvfb, xwd or xdotool is missing."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from game_e2e import SKIPPED, Game, VirtualDisplay, expect_ship_at, fail, ship_alone

# Seconds that cover a crossing of the whole screen at full speed, with room for slow machines;
# the replay's frame counts cover the same at 30 ms a frame.
CROSSING_SECONDS = 4
CROSSING_FRAMES = 150
# Frames in which the slowest drift, 2 pixels a frame, crosses the whole screen.
SETTLING_FRAMES = 320


def replay(program, lines):
    """The replay's output lines for the keys file of the given lines, one a frame."""
    with tempfile.NamedTemporaryFile("w", suffix=".keys") as keys:
        keys.write("".join(line + "\n" for line in lines))
        keys.flush()
        result = subprocess.run([program, "--frames", str(len(lines)), "--keys", keys.name],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                check=False)
    if result.returncode != 0:
        fail(f"zenk-replay ended with status {result.returncode}: {result.stderr.strip()}")
    return result.stdout.splitlines()


def resting_ship(lines):
    """The X of the ship on the last frame line, which must show it at rest."""
    last = [line for line in lines if line.startswith("frame ")][-1].split()
    x, speeds = int(last[9]), (int(last[11]), int(last[12]))
    if speeds != (0, 0):
        fail(f"the replay's sequence does not end with the ship at rest: {' '.join(last)}")
    return x


def keys(display, *actions):
    display.run("xdotool", *actions)


def held_case(salvek1, zenk_replay):
    expected = resting_ship(replay(zenk_replay, ["Right"] * CROSSING_FRAMES +
                                   ["Left Right"] * CROSSING_FRAMES + ["Left"] * 10 +
                                   [""] * SETTLING_FRAMES))
    with ship_alone(salvek1) as alone, VirtualDisplay() as display, Game(alone, display) as game:
        expect_ship_at(game, 288, "at the start")
        keys(display, "keydown", "Right")
        time.sleep(CROSSING_SECONDS)
        keys(display, "keydown", "Left")
        time.sleep(CROSSING_SECONDS)
        keys(display, "keyup", "Right")
        time.sleep(0.5)
        keys(display, "keyup", "Left")
        time.sleep(1)
        game.check_alive()
        left, right = expect_ship_at(game, expected, "after the keys")
        keys(display, "key", "Escape")
        game.expect_exit("Escape")
    print(f"e2e: the replay and the game both leave the ship at {expected} "
          f"(the game's covers columns {left}..{right})")


def latched_case(salvek1, zenk_replay):
    held = ["Left"] * CROSSING_FRAMES + ["Left Escape"] + ["Left"] * 30
    lines = replay(zenk_replay, held + [""] * 5)
    if lines[-1] != "closed" or len(lines) != len(held) + 2:
        fail(f"the replay does not close in the first frame without Left: {lines[-3:]}")
    expected = resting_ship(lines)
    with ship_alone(salvek1) as alone, VirtualDisplay() as display, Game(alone, display) as game:
        expect_ship_at(game, 288, "at the start")
        keys(display, "keydown", "Left")
        time.sleep(CROSSING_SECONDS)
        keys(display, "key", "Escape")
        time.sleep(1)
        game.check_alive()
        left, right = expect_ship_at(game, expected, "with Left held after Escape")
        keys(display, "keyup", "Left")
        game.expect_exit("Left released")
    print(f"e2e: Escape waited for Left in both; the ship stopped at {expected} "
          f"(the game's covers columns {left}..{right})")


def main():
    salvek1, zenk_replay, case = sys.argv[1], sys.argv[2], sys.argv[3]
    missing = [tool for tool in ("Xvfb", "xwd", "xdotool") if shutil.which(tool) is None]
    if missing:
        print(f"e2e: skipped, {', '.join(missing)} missing (./scripts/setup installs them)")
        sys.exit(SKIPPED)
    if not os.access(zenk_replay, os.X_OK):
        fail(f"no zenk-replay at {zenk_replay}")
    {"held": held_case, "latched": latched_case}[case](salvek1, zenk_replay)


if __name__ == "__main__":
    main()
