#!/usr/bin/env python3
"""A long scripted run of the game: pseudo-random keys (fixed seed), a lost screen every
1,000th frame. Checks that the ship never leaves the screen, that every lost frame beeped once,
and that the peak memory of a short and of the full run differ by at most 1 MiB."""

import random
import subprocess
import sys
import tempfile

SHIP_RIGHT, SHIP_BOTTOM = 640 - 64, 480 - 48
KEY_CHOICES = ["", "Left", "Right", "Up", "Down", "Left Up", "Right Down", "Up Right"]


def run(replay, frames, keys_file, lose):
    """Runs zenk-replay; returns (frame lines, peak resident memory in KiB)."""
    command = [replay, "--frames", str(frames), "--keys", keys_file, "--idle-ms", "10",
               "--lose", ",".join(map(str, lose))]
    # GNU time measures the peak: a child of this process would count its memory as well.
    with tempfile.NamedTemporaryFile("r") as peak:
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + command,
                                stdout=subprocess.PIPE, text=True, check=False)
        if result.returncode != 0:
            sys.exit(f"soak: zenk-replay --frames {frames} exited with {result.returncode}")
        return result.stdout.splitlines(), int(peak.read().split()[-1])


def check(lines, frames, lost):
    frame_lines = [line for line in lines if line.startswith("frame ")]
    if len(frame_lines) != frames:
        sys.exit(f"soak: {len(frame_lines)} frames made of {frames}: {lines[-3:]}")
    for line in frame_lines:
        words = line.split()
        x, y = int(words[9]), int(words[10])
        if not (0 <= x <= SHIP_RIGHT and 0 <= y <= SHIP_BOTTOM):
            sys.exit(f"soak: the ship left the screen: {line}")
    beeps = int(frame_lines[-1].split()[7])
    if beeps != lost:
        sys.exit(f"soak: {beeps} beeps for {lost} lost frames")


def main():
    replay, frames = sys.argv[1], int(sys.argv[2])
    short = min(10_000, frames)
    rng = random.Random(2026)
    lose = list(range(1000, frames + 1, 1000))
    with tempfile.NamedTemporaryFile("w", suffix=".keys") as keys:
        # A key held for a while, then the next: the ship sweeps into every edge and corner.
        frame = 0
        while frame < frames:
            hold = rng.randint(1, 40)
            keys.write((rng.choice(KEY_CHOICES) + "\n") * hold)
            frame += hold
        keys.flush()
        lines, short_peak = run(replay, short, keys.name, lose)
        check(lines, short, len([k for k in lose if k <= short]))
        lines, peak = run(replay, frames, keys.name, lose)
        check(lines, frames, len(lose))
    print(f"soak: {frames} frames, {len(lose)} lost; peak memory {short_peak} KiB at {short} "
          f"frames, {peak} KiB at {frames}")
    if abs(peak - short_peak) > 1024:
        sys.exit("soak: peak memory grew by more than 1 MiB")
    print("soak passed")


if __name__ == "__main__":
    main()
