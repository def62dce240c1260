#!/usr/bin/env python3
"""A long scripted run of the game: zenk-replay's own pseudo-random keys from a seed and a lost
screen every 1,000th frame, read line by line as it runs, so neither side keeps anything that
grows with the run. Checks that the frames come in order, that the ship never leaves the screen,
that every lost frame beeps once, and that the peak memory (VmHWM) of zenk-replay and of this
checker each grows by at most 1 MiB from an early frame to the end.

  soak.py ZENK_REPLAY FRAMES [SEED]   FRAMES at least 20,000, SEED 2026 unless given"""

import subprocess
import sys

SHIP_RIGHT, SHIP_BOTTOM = 640 - 64, 480 - 48
LOSE_EVERY = 1000
# The early measure comes after the first lost frames have been restored.
EARLY_FRAME = 10_000
# How often the peaks are read: /proc holds a process's figures only while it runs, and
# zenk-replay runs ahead of the checker by what the pipe holds, about a thousand lines.
SAMPLE_EVERY = 1000
MOST_GROWTH_KIB = 1024


def peak_kib(pid):
    """The process's peak resident memory in KiB, or None once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


class Peaks:
    """The peaks of zenk-replay and of this checker, at EARLY_FRAME and at the last reading."""

    def __init__(self, pid):
        self.pid = pid
        self.early = None  # (frame, replay KiB, checker KiB)
        self.last = None

    def sample(self, frame):
        replay = peak_kib(self.pid)
        if replay is None:
            return
        self.last = (frame, replay, peak_kib("self"))
        if frame == EARLY_FRAME:
            self.early = self.last

    def report(self):
        if self.early is None or self.last == self.early:
            sys.exit("soak: zenk-replay ended before its memory was measured twice")
        (early, replay_early, checker_early), (last, replay_last, checker_last) = \
            self.early, self.last
        print(f"soak: peak memory of zenk-replay {replay_early} KiB at frame {early}, "
              f"{replay_last} KiB at frame {last}; of the checker {checker_early} KiB, "
              f"{checker_last} KiB")
        if replay_last - replay_early > MOST_GROWTH_KIB:
            sys.exit("soak: the peak memory of zenk-replay grew by more than 1 MiB")
        if checker_last - checker_early > MOST_GROWTH_KIB:
            sys.exit("soak: the peak memory of the checker grew by more than 1 MiB")


def check_frame(line, frame):
    words = line.split()
    if len(words) < 13 or words[0] != "frame" or int(words[1]) != frame:
        sys.exit(f"soak: frame {frame} expected: {line}")
    x, y = int(words[9]), int(words[10])
    if not (0 <= x <= SHIP_RIGHT and 0 <= y <= SHIP_BOTTOM):
        sys.exit(f"soak: the ship left the screen: {line}")
    beeps = int(words[7])
    if beeps != frame // LOSE_EVERY:
        sys.exit(f"soak: {beeps} beeps after {frame // LOSE_EVERY} lost frames: {line}")


def main():
    replay, frames = sys.argv[1], int(sys.argv[2])
    seed = sys.argv[3] if len(sys.argv) > 3 else "2026"
    if frames < 2 * EARLY_FRAME:
        sys.exit(f"soak: {frames} frames are too few to see memory grow; give {2 * EARLY_FRAME} "
                 "or more")
    command = [replay, "--frames", str(frames), "--random-keys", seed, "--idle-ms", "10",
               "--lose-every", str(LOSE_EVERY)]
    made = 0
    with subprocess.Popen(command, stdout=subprocess.PIPE, text=True) as run:
        peaks = Peaks(run.pid)
        for line in run.stdout:
            made += 1
            check_frame(line, made)
            if made % SAMPLE_EVERY == 0:
                peaks.sample(made)
        status = run.wait()
    if status != 0:
        sys.exit(f"soak: zenk-replay --frames {frames} exited with {status}")
    if made != frames:
        sys.exit(f"soak: {made} frames made of {frames}")
    print(f"soak: {frames} frames, {frames // LOSE_EVERY} lost, seed {seed}")
    peaks.report()
    print("soak passed")


if __name__ == "__main__":
    main()
