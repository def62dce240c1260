#!/usr/bin/env python3
"""Hostile start-ups of the real Salvek1, and the timer slack its loop waits with: each case
says what the game must show or say, and that it never hangs (ctest's timeout is the judge of
that).

  host_e2e.py SALVEK1 CASE     CASE is one of the CASES below

Exits 77 (skipped) where a tool the case needs is missing, or where mount namespaces are not
permitted (the cases without /proc)."""

import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from game_e2e import (BACKGROUND, OTHER_SPRITES, SHIP, SKIPPED, VirtualDisplay,  # noqa: E402
                      fail, write_unseen_sprite)

STOP_SECONDS = 60  # far more than any start-up takes; the probe itself waits 5 s at most
DECOY = "#ff00ff"  # pictures in the working directory, one flat colour
NO_FOLDER = "cannot find the folder of its executable"


def skip(why):
    print(f"e2e: skipped, {why}")
    sys.exit(SKIPPED)


def need(*tools):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        skip(f"{', '.join(missing)} missing (./scripts/setup installs them)")


def game_environment(display):
    environment = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
    environment.update(DISPLAY=display, SDL_VIDEODRIVER="x11", ZENK_NO_MESSAGE_BOX="1")
    return environment


def expect_stop(command, display, expected, **popen):
    """Runs the game to its end: a non-zero status and `expected` on stderr."""
    try:
        result = subprocess.run(command, env=game_environment(display), stderr=subprocess.PIPE,
                                text=True, timeout=STOP_SECONDS, check=False, **popen)
    except subprocess.TimeoutExpired:
        fail(f"Salvek1 still runs {STOP_SECONDS} s after start instead of stopping")
    if result.returncode == 0:
        fail(f"Salvek1 ended with status 0; stderr: {result.stderr!r}")
    if expected not in result.stderr:
        fail(f"the message does not say {expected!r}: {result.stderr!r}")
    print(f"e2e: status {result.returncode}: {result.stderr.strip().splitlines()[-1]}")


def make_decoys(folder):
    """Pictures that would show as one flat colour, where the game must not look."""
    need("convert")
    subprocess.run(["convert", "-size", "640x480", f"xc:{DECOY}",
                    os.path.join(folder, BACKGROUND)], check=True)
    for name in [SHIP] + OTHER_SPRITES:
        subprocess.run(["convert", "-size", "64x64", f"xc:{DECOY}",
                        f"BMP3:{os.path.join(folder, name)}"], check=True)


def without_proc(command):
    """The command in a mount namespace of its own whose /proc is an empty tmpfs."""
    need("unshare")
    if subprocess.run(["unshare", "-m", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        skip("mount namespaces are not permitted here (the cases without /proc run as root)")
    return ["unshare", "-m", "sh", "-c", 'mount -t tmpfs zenk-no-proc /proc && exec "$@"', "sh",
            *command]


def distinct_rows(shot):
    return len(set(shot.rows))


def first_picture(process, display):
    deadline = time.monotonic() + STOP_SECONDS
    while time.monotonic() < deadline:
        if process.poll() is not None:
            fail(f"Salvek1 ended early with status {process.returncode}: "
                 f"{process.stderr.read().strip()}")
        shot = display.screenshot()
        if distinct_rows(shot) > 1:
            return shot
        time.sleep(0.2)
    fail("the screen stayed blank")


class Running:
    """Salvek1 running on; killed on leaving."""

    def __init__(self, command, display, **popen):
        self.process = subprocess.Popen(command, env=game_environment(display),
                                        stderr=subprocess.PIPE, text=True, **popen)

    def __enter__(self):
        return self.process

    def __exit__(self, *error):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def no_proc_case(program):
    """Without /proc the path it was started by leads to its folder, not the working one."""
    with tempfile.TemporaryDirectory() as cwd, VirtualDisplay() as display:
        make_decoys(cwd)
        with Running(without_proc([os.path.abspath(program)]), display.name, cwd=cwd) as game:
            shot = first_picture(game, display)
    # The decoy background is one flat colour: every row alike, but for the ship's.
    if distinct_rows(shot) < len(shot.rows) // 2:
        fail(f"only {distinct_rows(shot)} different rows: the flat decoy, not the background")
    print(f"e2e: without /proc the real background shows ({distinct_rows(shot)} different rows)")


def no_proc_fd_case(program):
    """Without /proc a start from a descriptor leaves no path: it stops and says so."""
    with tempfile.TemporaryDirectory() as cwd, VirtualDisplay() as display:
        make_decoys(cwd)
        expect_stop(without_proc([sys.executable, os.path.abspath(__file__), "--exec-from-fd",
                                  os.path.abspath(program)]), display.name, NO_FOLDER, cwd=cwd)
        if distinct_rows(display.screenshot()) != 1:
            fail("the screen shows something although the game stopped at start")


def exec_from_fd(program):
    descriptor = os.open(program, os.O_RDONLY)
    os.execve(descriptor, [program], os.environ)


def long_path_case(program):
    """An executable whose full path is past what the system opens files by: it stops."""
    with tempfile.TemporaryDirectory() as top, VirtualDisplay() as display:
        folder = os.open(top, os.O_DIRECTORY)
        length = len(top)
        while length <= 4200:  # PATH_MAX is 4096
            os.mkdir("d" * 200, dir_fd=folder)
            deeper = os.open("d" * 200, os.O_DIRECTORY, dir_fd=folder)
            os.close(folder)
            folder, length = deeper, length + 201
        copy = os.open("Salvek1", os.O_WRONLY | os.O_CREAT, 0o755, dir_fd=folder)
        with open(program, "rb") as original, os.fdopen(copy, "wb") as target:
            shutil.copyfileobj(original, target)
        # Made in the deep folder by its own descriptor; the pictures would be there too.
        os.fchdir(folder)
        make_decoys(".")
        os.chdir("/")
        expect_stop(["./Salvek1"], display.name, NO_FOLDER, preexec_fn=lambda: os.fchdir(folder))
        os.close(folder)


def free_display_number():
    """A display number that no local X server uses: its abstract socket bound here, kept."""
    for number in range(200, 300):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            listener.close()
            continue
        if not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return number, listener
        listener.close()
    fail("no free display number in 200..299")


def free_tcp_display():
    """A display number whose TCP port on 127.0.0.1 is bound here, kept."""
    for number in range(200, 300):
        listener = socket.socket()
        try:
            listener.bind(("127.0.0.1", 6000 + number))
            return number, listener
        except OSError:
            listener.close()
    fail("no free TCP display port in 6200..6299")


def refused_case(program):
    # Bound, so that no other case takes the number, but not listening: connections refused.
    number, listener = free_display_number()
    with listener:
        expect_stop([program], f":{number}", f"nothing listens at DISPLAY=:{number}")


def silent_unix_case(program):
    """A local socket that takes the connection and never replies: a stuck server."""
    number, listener = free_display_number()
    with listener:
        listener.listen(4)
        expect_stop([program], f":{number}", f"the display at DISPLAY=:{number} does not answer")


def silent_tcp_case(program):
    number, listener = free_tcp_display()
    with listener:
        listener.listen(4)
        name = f"127.0.0.1:{number}.0"
        expect_stop([program], name, f"the display at DISPLAY={name} does not answer")


def hang_up_case(program):
    """A forwarded display whose far end is gone: the connection is taken and closed at once."""
    number, listener = free_tcp_display()
    with listener:
        listener.listen(4)

        def hang_up():
            while True:
                try:
                    listener.accept()[0].close()
                except OSError:
                    return

        threading.Thread(target=hang_up, daemon=True).start()
        # By address: a machine without /etc/hosts (a container, a chroot) cannot look up
        # "localhost", and the case is about the far end, not the name.
        name = f"127.0.0.1:{number}"
        expect_stop([program], name, f"the display at DISPLAY={name} does not answer")
        listener.shutdown(socket.SHUT_RDWR)


def eight_bit_case(program):
    """A colour-mapped 8-bit screen: nothing can show, and it says why."""
    expected = "the screen's pixels go through a colour map"
    with VirtualDisplay(depth=8) as display, Running([program], display.name) as game:
        deadline = time.monotonic() + STOP_SECONDS
        said = []
        while select.select([game.stderr], [], [], max(0, deadline - time.monotonic()))[0]:
            line = game.stderr.readline()
            if not line:
                break
            said.append(line)
            if expected in line:
                print(f"e2e: on an 8-bit screen: {line.strip()}")
                return
        fail(f"on an 8-bit screen the game does not say why nothing shows: {''.join(said)!r}")


def quiet_beep_case(program):
    """A lost screen beeps; where there is no sound device that says nothing on stderr (the
    sound library's own complaints included), and neither does the way pages are presented."""
    need("xdotool")
    with VirtualDisplay() as display, Running([program], display.name) as game:
        first_picture(game, display)
        # Unmapped, the full-screen window counts as lost: the next frame beeps.
        display.run("xdotool", "search", "--name", "Zenk", "windowunmap")
        time.sleep(1)
        display.run("xdotool", "search", "--name", "Zenk", "windowmap")
        time.sleep(0.5)
        if game.poll() is not None:
            fail(f"Salvek1 ended after its screen was lost, status {game.returncode}")
        game.kill()
        said = game.stderr.read()
    if said:
        fail(f"the beep without a sound device is not silent on stderr: {said!r}")
    print("e2e: the lost screen's beep left stderr empty")


def timer_slack_case(program):
    """The game's loop waits with a timer slack of 1 us: the kernel's default of 50 us would
    start every frame that much late."""
    with VirtualDisplay() as display, Running([program], display.name) as game:
        first_picture(game, display)
        try:
            with open(f"/proc/{game.pid}/timerslack_ns", encoding="ascii") as slack_file:
                slack = int(slack_file.read())
        except OSError as error:
            skip(f"the game's timer slack cannot be read here ({error.strerror})")
    if slack != 1000:
        fail(f"the game's main thread waits with a timer slack of {slack} ns, not 1000")
    print("e2e: the game's main thread waits with a timer slack of 1 us")


def hue(shot, x, y):
    """Which one of the three channels a pure colour has, 'white' or 'other': the halftoning
    into the display's palette dithers a pure colour between two of its levels."""
    channels = shot.rows[y][4 * x:4 * x + 3]
    if min(channels) > 0xC0:
        return "white"
    strong = [i for i, level in enumerate(channels) if level > 0x80]
    weak = [level for level in channels if level < 0x40]
    return strong[0] if len(strong) == 1 and len(weak) == 2 else "other"


def small_screen_case(program):
    """On 320 x 240 the whole page shows at half size. Its own copy of the game gets a
    background whose left half is one colour and right half another (so that scrolling down
    changes nothing) and a ship that is a plain square in the page's middle; the page's
    top-left quarter alone would show the left colour everywhere and the square at the edge."""
    need("convert")
    size = (320, 240)
    with tempfile.TemporaryDirectory() as folder, VirtualDisplay(size=size) as display:
        copy = os.path.join(folder, "Salvek1")
        shutil.copy(program, copy)
        subprocess.run(["convert", "-size", "320x480", "xc:#ff0000", "-size", "320x480",
                        "xc:#0000ff", "+append", os.path.join(folder, BACKGROUND)], check=True)
        subprocess.run(["convert", "-size", "64x64", "xc:white",
                        f"BMP3:{os.path.join(folder, SHIP)}"], check=True)
        for name in OTHER_SPRITES:
            write_unseen_sprite(os.path.join(folder, name))
        with Running([copy], display.name) as game:
            shot = first_picture(game, display)
    # The square's 64 x 64 page pixels from (288, 240) are screen pixels (144, 120) to (175, 151).
    left = {hue(shot, x, y) for x in (4, 60, 140) for y in (4, 100, 235)}
    right = {hue(shot, x, y) for x in (180, 260, 315) for y in (4, 100, 235)}
    ship = {hue(shot, x, y) for x in (145, 160, 174) for y in (121, 135, 150)}
    outside = {hue(shot, x, y) for x, y in ((142, 135), (177, 135), (160, 118), (160, 153))}
    if len(left) != 1 or len(right) != 1 or left == right or "other" in left | right:
        fail(f"the two halves of the page are not both on the screen: left {left}, right {right}")
    if ship != {"white"} or "white" in outside:
        fail(f"the ship is not a square at (144, 120)..(175, 151): inside {ship}, around {outside}")
    print("e2e: on 320 x 240 both halves of the page show, the ship in the middle at half size")


CASES = {
    "noproc": no_proc_case,
    "noproc-fd": no_proc_fd_case,
    "longpath": long_path_case,
    "refused": refused_case,
    "silent-unix": silent_unix_case,
    "silent-tcp": silent_tcp_case,
    "hangup": hang_up_case,
    "quietbeep": quiet_beep_case,
    "eightbit": eight_bit_case,
    "small": small_screen_case,
    "slack": timer_slack_case,
}


def main():
    if sys.argv[1] == "--exec-from-fd":
        exec_from_fd(sys.argv[2])
    program, case = sys.argv[1], sys.argv[2]
    need("Xvfb", "xwd")
    CASES[case](program)


if __name__ == "__main__":
    main()
