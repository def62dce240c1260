#!/usr/bin/env python3
"""The whole game against sdl_loop, the same job as a plain SDL2 program, measured from outside.

Run under a display (scripts/bench starts a virtual 640 x 480 one). First both programs' first
pages must be the same pixels: zenk-replay's first page against the one sdl_loop saves, compared
by ImageMagick. Then five pairs, each program started in turn (which goes first alternates),
each run measured the same way from outside:
  first frame  exec to the first SDL_UpdateWindowSurface or SDL_RenderPresent, stamped by the
               preloaded libfirst_frame_shim.so (which also counts those calls)
  CPU          utime + stime from /proc/PID/stat over 10 s of play, after 1 s to settle
  wake-ups     voluntary + involuntary context switches of every thread over those 10 s
  memory       VmHWM from /proc/PID/status at the end of them
Prints each run, then `ratio NAME VALUE` (sdl_loop's over the game's, the median over the pairs:
above 1 the game is lighter) and `figure NAME VALUE` (the game's own, the median).
  whole_program.py [BIN_DIR]   (default: build-bench/bin)
"""

import os
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

PAIRS = 5
SETTLE_S = 1.0
MEASURED_S = 10.0
FIRST_FRAME_TIMEOUT_S = 10.0
TICKS = os.sysconf("SC_CLK_TCK")


def fail(message):
    print(f"whole_program: {message}", file=sys.stderr)
    sys.exit(1)


def cpu_seconds(pid):
    # The command name, in brackets, may hold spaces; utime and stime are fields 14 and 15.
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def status_field(path, name):
    for line in open(path):
        if line.startswith(name + ":"):
            return int(line.split()[1])
    raise KeyError(name)


def context_switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        path = f"/proc/{pid}/task/{task}/status"
        try:
            total += status_field(path, "voluntary_ctxt_switches")
            total += status_field(path, "nonvoluntary_ctxt_switches")
        except FileNotFoundError:
            pass  # the thread ended while listed
    return total


def shown(stamp_file):
    """(first frame's CLOCK_MONOTONIC ns or 0, frames so far), as the shim keeps them."""
    data = open(stamp_file, "rb").read(16)
    return struct.unpack("<qq", data) if len(data) == 16 else (0, 0)


def start(command, bin_dir, stamp_file):
    """The program started with the shim, once it has shown its first frame, and the time from
    its exec to that frame in ns."""
    if os.path.exists(stamp_file):
        os.remove(stamp_file)
    env = dict(os.environ, ZENK_NO_MESSAGE_BOX="1", FIRST_FRAME_SHIM_FILE=stamp_file,
               LD_PRELOAD=os.path.join(bin_dir, "libfirst_frame_shim.so"))
    command = [os.path.join(bin_dir, command[0])] + command[1:]
    started = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + FIRST_FRAME_TIMEOUT_S
    while not os.path.exists(stamp_file) or shown(stamp_file)[0] == 0:
        if process.poll() is not None or time.monotonic() > deadline:
            stop(process)
            fail(f"{command[0]} showed no frame (exit status {process.poll()})")
        time.sleep(0.005)
    return process, shown(stamp_file)[0] - started


def stop(process):
    # Both programs end on SIGTERM as on a close request.
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def sample(pid, stamp_file):
    return cpu_seconds(pid), context_switches(pid), shown(stamp_file)[1], time.monotonic()


def measure(program, bin_dir, scratch):
    stamp_file = os.path.join(scratch, "shown")
    process, first_ns = start([program], bin_dir, stamp_file)
    try:
        time.sleep(SETTLE_S)
        cpu0, switches0, frames0, begun = sample(process.pid, stamp_file)
        time.sleep(MEASURED_S)
        cpu1, switches1, frames1, ended = sample(process.pid, stamp_file)
        hwm_kb = status_field(f"/proc/{process.pid}/status", "VmHWM")
    finally:
        stop(process)
    wall, cpu, frames = ended - begun, cpu1 - cpu0, frames1 - frames0
    return {
        "cpu_percent": 100 * cpu / wall,
        "hwm_mb": hwm_kb / 1024,
        "wakeups": (switches1 - switches0) / wall,
        "first_ms": first_ns / 1e6,
        "frames": frames,
        "frame_ms": 1000 * cpu / frames if frames else float("inf"),
    }


def check_first_pages(bin_dir, scratch):
    """Both programs' first pages, byte for byte through ImageMagick's count of differing pixels."""
    subprocess.run([os.path.join(bin_dir, "zenk-replay"), "--frames", "1", "--png", scratch],
                   check=True, stdout=subprocess.DEVNULL)
    peer_page = os.path.join(scratch, "sdl_loop-first.bmp")
    # sdl_loop saves the page before it shows it.
    stop(start(["sdl_loop", peer_page], bin_dir, os.path.join(scratch, "shown"))[0])
    compared = subprocess.run(["compare", "-metric", "AE", os.path.join(scratch, "frame-0001.png"),
                               peer_page, "null:"], capture_output=True, text=True)
    differing = compared.stderr.strip()
    if differing != "0":
        fail(f"the first pages differ: {differing or compared.returncode} pixels")
    print("first pages: the game's (zenk-replay --png) and sdl_loop's are the same pixels")


def spread(values, digits):
    return (f"{statistics.median(values):.{digits}f} "
            f"({min(values):.{digits}f}-{max(values):.{digits}f})")


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else "build-bench/bin"
    programs = ("Salvek1", "sdl_loop")
    runs = {program: [] for program in programs}
    with tempfile.TemporaryDirectory() as scratch:
        check_first_pages(bin_dir, scratch)
        for pair in range(PAIRS):
            order = programs if pair % 2 == 0 else programs[::-1]
            for program in order:
                run = measure(program, bin_dir, scratch)
                runs[program].append(run)
                print(f"pair {pair + 1} {program:8}: CPU {run['cpu_percent']:.2f} %, VmHWM "
                      f"{run['hwm_mb']:.1f} MB, {run['wakeups']:.0f} wake-ups/s, first frame "
                      f"{run['first_ms']:.0f} ms, {run['frames']} frames, "
                      f"{run['frame_ms']:.3f} ms CPU a frame", flush=True)
    game, peer = runs["Salvek1"], runs["sdl_loop"]
    ratios = []
    for name, key in (("idle_cpu_vs_sdl_loop", "cpu_percent"), ("rss_vs_sdl_loop", "hwm_mb"),
                      ("first_frame_vs_sdl_loop", "first_ms")):
        quotients = [p[key] / g[key] if g[key] else float("inf") for g, p in zip(game, peer)]
        ratios.append(f"ratio {name} {statistics.median(quotients):.2f}")
        print(f"over the pairs: {name} {spread(quotients, 2)}; Salvek1 "
              f"{spread([g[key] for g in game], 2)}, sdl_loop {spread([p[key] for p in peer], 2)}")
    for name, key in (("wakeups_per_second", "wakeups"), ("frame_real_ms", "frame_ms")):
        print(f"over the runs: {name} Salvek1 {spread([g[key] for g in game], 3)}, sdl_loop "
              f"{spread([p[key] for p in peer], 3)}")
    print("\n".join(ratios))
    print(f"figure wakeups_per_second {statistics.median(g['wakeups'] for g in game):.0f}")
    print(f"figure frame_real_ms {statistics.median(g['frame_ms'] for g in game):.3f}")


if __name__ == "__main__":
    main()
