#!/usr/bin/env python3
"""Both ways the game presents its pages show them pixel for pixel: under Xvfb, the window
surface and a renderer (forced: Xvfb has only software ones). Every screenshot of the game
must be one of the pages zenk-replay shows without keys, the background at some scroll offset
with the ship at its start; the game's line on stderr names the way it took.

  present_e2e.py SALVEK1 ZENK_REPLAY surface    ZENK_PRESENT=surface
  present_e2e.py SALVEK1 ZENK_REPLAY renderer   ZENK_PRESENT=renderer

Exits 77 (skipped) where Xvfb, xwd or ImageMagick's convert is missing."""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

from game_e2e import HEIGHT, PRESENTING, SKIPPED, WIDTH, Game, VirtualDisplay, fail

CYCLE_FRAMES = 480 // 5  # the pages at every scroll offset, once each
SHOTS = 8
SAID = {"surface": "the window surface (ZENK_PRESENT=surface)",
        "renderer": " renderer"}


def replay_pages(zenk_replay):
    """Every page the game shows without keys, as raw RGB bytes, mapped to its frame."""
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([zenk_replay, "--png", folder, "--frames", str(CYCLE_FRAMES)],
                       stdout=subprocess.DEVNULL, check=True)
        names = sorted(os.listdir(folder))
        raw = subprocess.run(["convert", *[os.path.join(folder, n) for n in names], "-depth", "8",
                              "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
    size = WIDTH * HEIGHT * 3
    if len(raw) != size * len(names):
        fail(f"convert gave {len(raw)} bytes for {len(names)} pages of {WIDTH} x {HEIGHT}")
    return {raw[i * size:(i + 1) * size]: i + 1 for i in range(len(names))}


def rgb(shot):
    """The screenshot's rows (xwd's 32-bit pixels, blue first) as raw RGB bytes."""
    picture = bytearray()
    for row in shot.rows:
        line = bytearray(3 * WIDTH)
        line[0::3], line[1::3], line[2::3] = row[2::4], row[1::4], row[0::4]
        picture += line
    return bytes(picture)


def presentation_line(game):
    """The game's line that says how its pages reach the screen."""
    deadline = time.monotonic() + 30
    while select.select([game.process.stderr], [], [], max(0, deadline - time.monotonic()))[0]:
        line = game.process.stderr.readline()
        if not line:
            break
        if PRESENTING in line:
            return line.strip()
    fail("the game does not say how it presents its pages")


def present_case(salvek1, zenk_replay, way):
    pages = replay_pages(zenk_replay)
    with VirtualDisplay() as display, Game(salvek1, display, ZENK_PRESENT=way) as game:
        said = presentation_line(game)
        if SAID[way] not in said:
            fail(f"with ZENK_PRESENT={way} the game says {said!r}")
        game.first_picture()
        frames = []
        for _ in range(SHOTS):
            shot = display.screenshot()
            game.check_alive()
            frame = pages.get(rgb(shot))
            if frame is not None:
                frames.append(frame)
            time.sleep(0.07)
    # A shot may catch the screen while a page is on its way; most show one whole.
    if len(frames) < SHOTS // 2:
        fail(f"only {len(frames)} of {SHOTS} screenshots through {way} are pages that "
             "zenk-replay shows")
    if len(set(frames)) < 2:
        fail(f"the screenshots through {way} show no scrolling: frames {frames}")
    print(f"e2e: {said}; {len(frames)} of {SHOTS} screenshots are the replay's pages "
          f"{sorted(set(frames))}")


def main():
    salvek1, zenk_replay, way = sys.argv[1], sys.argv[2], sys.argv[3]
    for tool in ("Xvfb", "xwd", "convert"):
        if shutil.which(tool) is None:
            print(f"e2e: {tool} is not installed; skipped")
            sys.exit(SKIPPED)
    present_case(salvek1, zenk_replay, way)


if __name__ == "__main__":
    main()
