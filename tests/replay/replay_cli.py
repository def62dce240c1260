#!/usr/bin/env python3
"""zenk-replay as a shell calls it: its exit status and messages when asked for help, and when
what it must write cannot be written.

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
WRITE_FAILED, USAGE = 1, 2
NO_SPACE = "No space left on device"
PNG_END = b"\0\0\0\0IEND\xae\x42\x60\x82"

# name: (arguments, where stdout goes, exit status, stderr pattern, stdout pattern); {dir} is a
# fresh folder holding a regular file "file" and a FIFO "fifo" without a writer.
CASES = {
    "help": (["--help"], None, 0, r"",
             r"usage: zenk-replay .*\n.*--help\nexit status: 0 .* 1 a picture or the output "
             r"could not be written,\n +2 bad arguments.*"),
    "help_to_full_device": (["--help"], "/dev/full", WRITE_FAILED,
                            rf"zenk-replay: cannot write the output: {NO_SPACE}\n", r""),
    "output_to_full_device": (["--frames", "3"], "/dev/full", WRITE_FAILED,
                              rf"zenk-replay: cannot write the output: {NO_SPACE}\n", r""),
    "png_under_a_file": (["--frames", "3", "--png", "{dir}/file/pictures"], None, WRITE_FAILED,
                         r"zenk-replay: cannot make the picture folder .*/file/pictures: "
                         r"Not a directory\n", r""),
    "fifo_as_keys": (["--keys", "{dir}/fifo"], None, USAGE,
                     r"zenk-replay: cannot read the keys file .*/fifo: not a regular file\n"
                     r"usage: (.*\n)+", r""),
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
        arguments = [a.replace("{dir}", folder) for a in arguments]
        got_status, out, err = run(replay, arguments, stdout_path)
    if got_status != status:
        fail(f"{name}: status {got_status}, not {status}; stderr: {err!r}")
    if not re.fullmatch(stderr_pattern, err):
        fail(f"{name}: stderr {err!r} does not match {stderr_pattern!r}")
    if not re.fullmatch(stdout_pattern, out, re.DOTALL):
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
