#!/usr/bin/env python3
"""zenk-replay as a shell calls it: its exit status and messages for each kind of run, from
help to a game that shows an error box, and when what it must write cannot be written.

  replay_cli.py ZENK_REPLAY CASE   CASE: one of CASES below, or full_png

full_png fills a small tmpfs of its own, mounted in a mount namespace of its own (so root and
other users alike, and nothing is left mounted); it exits 77 (skipped) where no namespace or
mount can be made."""

import os
import re
import subprocess
import sys
import tempfile

SKIPPED = 77
GOOD, WRITE_FAILED, USAGE, GAME_ERROR = 0, 1, 2, 3
NO_SPACE = "No space left on device"
PNG_END = b"\0\0\0\0IEND\xae\x42\x60\x82"
PICTURES = os.path.join(os.path.dirname(__file__), "..", "..", "data", "pictures.txt")
NOTHING = r"\A\Z"
USAGE_FOLLOWS = r"\nusage: zenk-replay (.*\n)+\Z"


def background_file():
    """The background's file name, as data/pictures.txt gives it."""
    with open(PICTURES) as pictures:
        for line in pictures:
            words = line.split()
            if words and not words[0].startswith("#") and words[2] == "background":
                return words[0]
    sys.exit("replay_cli: data/pictures.txt lists no background")


BACKGROUND = re.escape(background_file())

# name: (arguments, where stdout goes, exit status, stderr pattern, stdout pattern); each pattern
# is searched for, so \A and \Z pin a whole text. {dir} is a fresh folder holding a regular file
# "file", a FIFO "fifo" without a writer, "bom.keys" (a byte-order mark, then Right on two lines
# that end in CR LF), and a folder "broken" whose background is no JPEG; it holds no pictures.
CASES = {
    "help": (["--help"], None, GOOD, NOTHING,
             r"\Ausage: zenk-replay (?s:.*)--frames N .*\(default: 100\)\n(?s:.*)"
             r"--start-tick MS .*\(default: 1000\)\n(?s:.*)\(default: 1\)\n(?s:.*)"
             r"--desktop-bpp BPP .*\(default: 32\)\n(?s:.*)separated by spaces: "
             r"Left Right Up Down Escape\.(?s:.*)splitmix64(?s:.*)Exit status: 1 a picture "
             r"or the output could not be written, 2 bad arguments\nor keys file, 3 the game "
             r"showed an error box"),
    "help_to_full_device": (["--help"], "/dev/full", WRITE_FAILED,
                            rf"\Azenk-replay: cannot write the output: {NO_SPACE}\n\Z", NOTHING),
    "output_to_full_device": (["--frames", "3"], "/dev/full", WRITE_FAILED,
                              rf"\Azenk-replay: cannot write the output: {NO_SPACE}\n\Z", NOTHING),
    "png_under_a_file": (["--frames", "3", "--png", "{dir}/file/pictures"], None, WRITE_FAILED,
                         r"\Azenk-replay: cannot make the picture folder .*/file/pictures: "
                         r"Not a directory\n\Z", NOTHING),
    "fifo_as_keys": (["--keys", "{dir}/fifo"], None, USAGE,
                     r"\Azenk-replay: cannot read the keys file .*/fifo: not a regular file"
                     + USAGE_FOLLOWS, NOTHING),
    "value_after_equals": (["--frames=3", "--idle-ms", "10"], None, GOOD, NOTHING,
                           r"\Aframe 1 .*\nframe 2 .*\nframe 3 tick 1060 offset 15 beeps 0 "
                           r"sprite 288 240 0 0.*\n\Z"),
    "missing_value": (["--frames"], None, USAGE,
                      r"\Azenk-replay: --frames needs a value" + USAGE_FOLLOWS, NOTHING),
    "unknown_option_last": (["--frames", "3", "--colour"], None, USAGE,
                            r"\Azenk-replay: unknown option --colour" + USAGE_FOLLOWS, NOTHING),
    "unknown_option_with_value": (["--colour=red", "--frames", "3"], None, USAGE,
                                  r"\Azenk-replay: unknown option --colour" + USAGE_FOLLOWS,
                                  NOTHING),
    "exe_dir_missing": (["--exe-dir", "{dir}/nowhere"], None, USAGE,
                        r"\Azenk-replay: --exe-dir .*/nowhere is not a folder" + USAGE_FOLLOWS,
                        NOTHING),
    "picture_missing": (["--exe-dir", "{dir}", "--frames", "3"], None, GAME_ERROR,
                        rf"\Azenk-replay: the game showed an error: Zenk: Cannot open file "
                        rf".*/{BACKGROUND}\. \(No such file or directory\)\n\Z",
                        rf"\Aerror Zenk Cannot open file .*/{BACKGROUND}\.\n"),
    "picture_broken": (["--exe-dir={dir}/broken", "--frames", "3"], None, GAME_ERROR,
                       r"\Azenk-replay: the game showed an error: Zenk: JPEG error #\d+\. \(.+\)\n\Z",
                       r"\Aerror Zenk JPEG error #\d+\.\n"),
    "keys_with_byte_order_mark": (["--keys", "{dir}/bom.keys", "--frames", "3"], None, GOOD,
                                  NOTHING,
                                  r"\nframe 2 tick 1030 offset 10 beeps 0 sprite 294 240 4 0"),
    "random_keys_and_lose_every": (["--random-keys", "7", "--lose-every=2", "--frames", "4"],
                                   None, GOOD, NOTHING, r"\nframe 4 tick \d+ offset \d+ beeps 2 "),
    "keys_and_random_keys": (["--keys", "{dir}/bom.keys", "--random-keys", "7"], None, USAGE,
                             r"\Azenk-replay: --keys and --random-keys cannot both be given"
                             + USAGE_FOLLOWS, NOTHING),
}


def fail(message):
    sys.exit(f"replay_cli: {message}")


def run(replay, arguments, stdout_path=None):
    """(status, stdout, stderr) of a run; its stdout goes to stdout_path instead when given."""
    if stdout_path is None:
        result = subprocess.run([replay] + arguments, capture_output=True, text=True,
                                check=False)
        return result.returncode, result.stdout, result.stderr
    with open(stdout_path, "w") as out:
        result = subprocess.run([replay] + arguments, stdout=out, stderr=subprocess.PIPE,
                                text=True, check=False)
    return result.returncode, "", result.stderr


def table_case(replay, name):
    arguments, stdout_path, status, stderr_pattern, stdout_pattern = CASES[name]
    with tempfile.TemporaryDirectory() as folder:
        open(os.path.join(folder, "file"), "w").close()
        os.mkfifo(os.path.join(folder, "fifo"))
        with open(os.path.join(folder, "bom.keys"), "wb") as keys:
            keys.write(b"\xef\xbb\xbfRight\r\nRight\r\n")
        os.mkdir(os.path.join(folder, "broken"))
        with open(os.path.join(folder, "broken", background_file()), "wb") as broken:
            broken.write(b"not a JPEG\n")
        arguments = [a.replace("{dir}", folder) for a in arguments]
        got_status, out, err = run(replay, arguments, stdout_path)
    if got_status != status:
        fail(f"{name}: status {got_status}, not {status}; stderr: {err!r}")
    if not re.search(stderr_pattern, err):
        fail(f"{name}: stderr {err!r} does not match {stderr_pattern!r}")
    if not re.search(stdout_pattern, out):
        fail(f"{name}: stdout {out!r} does not match {stdout_pattern!r}")
    print(f"replay_cli: {name}: status {got_status} {err.splitlines()[0] if err else ''}")


def full_png_inside(replay, folder):
    """In a mount namespace of its own: a tmpfs that holds two or three pictures."""
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", folder],
                             stderr=subprocess.PIPE, text=True, check=False)
    if mounted.returncode != 0:
        print(f"replay_cli: skipped, cannot mount a tmpfs: {mounted.stderr.strip()}")
        sys.exit(SKIPPED)
    status, out, err = run(replay, ["--frames", "10", "--png", folder])
    match = re.fullmatch(rf"zenk-replay: cannot write {re.escape(folder)}/frame-(\d{{4}})\.png: "
                         rf"{NO_SPACE}\n", err)
    if status != WRITE_FAILED or not match:
        fail(f"full_png: status {status}, stderr {err!r}")
    failed = int(match.group(1))
    # The frame whose picture failed is not reported; those before it are, each with its picture.
    reported = [int(line.split()[1]) for line in out.splitlines()]
    wanted = [f"frame-{k:04d}.png" for k in range(1, failed)]
    names = sorted(os.listdir(folder))
    if failed < 2 or reported != list(range(1, failed)) or names != wanted:
        fail(f"full_png: frame {failed} failed, {reported} reported, the folder holds {names}")
    for name in names:
        with open(os.path.join(folder, name), "rb") as picture:
            if not picture.read().endswith(PNG_END):
                fail(f"full_png: {name} is cut short")
    print(f"replay_cli: full_png: frame {failed}'s picture did not fit; "
          f"frames 1..{failed - 1} reported, their pictures whole, nothing else left")


def full_png(replay):
    namespace = ["unshare", "--mount"] + ([] if os.geteuid() == 0 else ["--map-root-user"])
    probe = subprocess.run(namespace + ["true"], stderr=subprocess.PIPE, text=True,
                           check=False)
    if probe.returncode != 0:
        print(f"replay_cli: skipped, no mount namespace: {probe.stderr.strip()}")
        sys.exit(SKIPPED)
    with tempfile.TemporaryDirectory() as folder:
        inside = subprocess.run(namespace + [sys.executable, __file__, replay, "full_png_inside",
                                             folder], check=False)
    sys.exit(inside.returncode)


def main():
    replay, case = sys.argv[1], sys.argv[2]
    if case == "full_png":
        full_png(replay)
    elif case == "full_png_inside":
        full_png_inside(replay, sys.argv[3])
    else:
        table_case(replay, case)


if __name__ == "__main__":
    main()
