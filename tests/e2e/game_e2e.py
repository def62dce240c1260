#!/usr/bin/env python3
"""The real Salvek1 on a virtual X display of exactly 640 x 480, so that full screen is the
whole root window. Screenshots come from xwd and are compared as raw pixel rows.

  game_e2e.py SALVEK1 scroll   the picture scrolls down in steps of 5 rows; SIGTERM ends it,
                               status 143 (128 + its number)
  game_e2e.py SALVEK1 ship     Right moves the ship to the right edge, where it stops; Escape ends it
  game_e2e.py SALVEK1 nodisplay  without a display: a clear message and a non-zero status
  game_e2e.py SALVEK1 nopicture  a picture missing beside the real executable (SALVEK1 may be a
                                 link to it): the error line names it, and with nothing to show
                                 and no box to read the game ends with status 1

Exits 77 (skipped) where Xvfb, xwd or xdotool is missing."""

import contextlib
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
WIDTH, HEIGHT = 640, 480
SCROLL_STEP = 5
SHIP_WIDTH, SHIP_START_X = 64, 288
EXIT_SECONDS = 5
LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "pictures.txt")
# In the line that says how pages reach the screen, asked for with --verbose or ZENK_PRESENT.
PRESENTING = ": presenting through "


def listed_pictures():
    """(file, name, kind) of each picture in the game's list, in the order the game loads them."""
    with open(LIST) as lines:
        return [tuple(line.split(None, 3)[:3]) for line in lines
                if line.strip() and not line.startswith("#")]


PICTURES = [file for file, _, _ in listed_pictures()]
BACKGROUND = next(file for file, _, kind in listed_pictures() if kind == "background")
SHIP = next(file for file, name, _ in listed_pictures() if name == "Ship")
# The sprites besides the ship, which the cases that find the ship on the screen hide.
OTHER_SPRITES = [file for file, _, kind in listed_pictures() if kind == "sprite" and file != SHIP]


def fail(message):
    sys.exit(f"e2e: {message}")


class Screenshot:
    """The root window as raw rows of 32-bit pixels, read from xwd's dump."""

    HEADER = struct.Struct(">25I")

    @classmethod
    def bits_per_pixel(cls, dump):
        return cls.HEADER.unpack_from(dump)[11]

    def __init__(self, dump, size=(WIDTH, HEIGHT)):
        fields = self.HEADER.unpack_from(dump)
        header_size, width, height = fields[0], fields[4], fields[5]
        bits_per_pixel, bytes_per_line, colours = fields[11], fields[12], fields[19]
        if (width, height, bits_per_pixel) != (*size, 32):
            fail(f"expected a {size[0]} x {size[1]} x 32-bit root, xwd gave "
                 f"{width} x {height} x {bits_per_pixel}")
        start = header_size + 12 * colours
        self.rows = [dump[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
                     for y in range(height)]

    def is_blank(self):
        return len(set(self.rows)) == 1


def write_unseen_sprite(path):
    """A 32 x 32 Windows bitmap, all black: a sprite that draws nothing."""
    size, row = 32, 32 * 3
    pixels = bytes(row * size)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


@contextlib.contextmanager
def game_copy(program, missing=()):
    """A copy of the game's folder (the program and its pictures, less the `missing` ones) in
    which the sprites besides the ship draw nothing; the copied program's path."""
    source = os.path.dirname(os.path.realpath(program))
    with tempfile.TemporaryDirectory() as folder:
        for name in (os.path.basename(program), BACKGROUND, SHIP):
            if name not in missing:
                shutil.copy2(os.path.join(source, name), folder)
        for name in OTHER_SPRITES:
            if name not in missing:
                write_unseen_sprite(os.path.join(folder, name))
        yield os.path.join(folder, os.path.basename(program))


@contextlib.contextmanager
def ship_alone(program):
    """The program, or, where the game has sprites besides the ship, a copy of its folder in
    which they draw nothing, so that what moves over the scrolling picture is the ship."""
    if not OTHER_SPRITES:
        yield program
        return
    with game_copy(program) as copy:
        yield copy


def shifted_row(shot, y, shift):
    """Row y of shot's picture moved down by shift rows, wrapping."""
    return shot.rows[(y - shift) % HEIGHT]


def rows_matching(before, after, shift):
    return sum(after.rows[y] == shifted_row(before, y, shift) for y in range(HEIGHT))


def scroll_between(before, after):
    """The downward shift that best turns before into after, and how many rows it explains."""
    shift = max(range(1, HEIGHT), key=lambda d: rows_matching(before, after, d))
    return shift, rows_matching(before, after, shift)


def moving_columns(before, after, shift):
    """First and last column that the scroll does not explain: the ship, wherever it was in
    either shot. Rows that differ nearly everywhere are not the ship's and are left out."""
    columns = set()
    for y in range(HEIGHT):
        expected, actual = shifted_row(before, y, shift), after.rows[y]
        if expected == actual:
            continue
        differing = [x for x in range(WIDTH) if expected[4 * x:4 * x + 4] != actual[4 * x:4 * x + 4]]
        if len(differing) < WIDTH // 3:
            columns.update(differing)
    if not columns:
        fail("no ship on the screen: nothing stays in place while the picture scrolls")
    return min(columns), max(columns)


class VirtualDisplay:
    """An Xvfb of its own on a free display number, with any further server arguments;
    stopped on leaving."""

    def __init__(self, *arguments, size=(WIDTH, HEIGHT), depth=24):
        self.arguments = list(arguments)
        self.size, self.depth = size, depth

    def __enter__(self):
        reader, writer = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0",
             f"{self.size[0]}x{self.size[1]}x{self.depth}",
             "-nolisten", "tcp", "-noreset", *self.arguments],
            pass_fds=[writer], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if not select.select([reader], [], [], max(0, deadline - time.monotonic()))[0]:
                self.server.kill()
                fail("Xvfb did not report a display number")
            chunk = os.read(reader, 16)
            if not chunk:
                fail(f"Xvfb stopped at start with status {self.server.wait()}")
            number += chunk
        os.close(reader)
        self.name = ":" + number.decode().strip()
        return self

    def __exit__(self, *error):
        self.server.terminate()
        self.server.wait()

    def run(self, *command):
        environment = dict(os.environ, DISPLAY=self.name)
        return subprocess.run(command, env=environment, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, check=True).stdout

    def screenshot(self):
        # While a window that is not yet full screen reaches past the screen's edge, xwd reads
        # the screen window by window and says 24 bits a pixel; that lasts a moment at start-up.
        deadline = time.monotonic() + 10
        while True:
            dump = self.run("xwd", "-root", "-silent")
            if Screenshot.bits_per_pixel(dump) == 32 or time.monotonic() > deadline:
                return Screenshot(dump, self.size)
            time.sleep(0.05)


class Game:
    """Salvek1 on the given display, errors on stderr only unless message_box, with any
    further environment variables; killed on leaving if still alive. `program` may be a
    command that runs it."""

    def __init__(self, program, display, message_box=False, **variables):
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("WAYLAND_DISPLAY", "ZENK_NO_MESSAGE_BOX")}
        environment.update(DISPLAY=display.name, SDL_VIDEODRIVER="x11")
        if not message_box:
            environment["ZENK_NO_MESSAGE_BOX"] = "1"
        environment.update(variables)
        command = [program] if isinstance(program, str) else list(program)
        self.process = subprocess.Popen(command, env=environment, stderr=subprocess.PIPE,
                                        text=True)
        self.display = display

    def __enter__(self):
        return self

    def __exit__(self, *error):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()

    def check_alive(self):
        if self.process.poll() is not None:
            fail(f"Salvek1 ended early with status {self.process.returncode}: "
                 f"{self.process.stderr.read().strip()}")

    def first_picture(self):
        """The first screenshot that shows something."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            self.check_alive()
            shot = self.display.screenshot()
            if not shot.is_blank():
                return shot
            time.sleep(0.2)
        fail("the screen stayed blank")

    def scrolled_pair(self):
        """Two screenshots some frames apart and the scroll between them."""
        before = self.first_picture()
        for _ in range(20):
            time.sleep(0.15)
            after = self.display.screenshot()
            shift, matching = scroll_between(before, after)
            if after.rows != before.rows:
                return before, after, shift, matching
        fail("the picture does not move")

    def expect_exit(self, how, expected=0):
        try:
            status = self.process.wait(timeout=EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            fail(f"Salvek1 still runs {EXIT_SECONDS} s after {how}")
        if status != expected:
            fail(f"Salvek1 ended with status {status} after {how}: "
                 f"{self.process.stderr.read().strip()}")


def check_scroll(shift, matching):
    # Most rows are background; the ship's rows and those it passed over are the rest.
    if matching < HEIGHT * 3 // 4:
        fail(f"no downward scroll explains the change: best {shift} rows, {matching} of {HEIGHT} match")
    if shift % SCROLL_STEP != 0:
        fail(f"the picture moved down {shift} rows, not a multiple of {SCROLL_STEP}")


def scroll_case(program):
    with ship_alone(program) as alone, VirtualDisplay() as display, Game(alone, display) as game:
        _, _, shift, matching = game.scrolled_pair()
        check_scroll(shift, matching)
        game.process.send_signal(signal.SIGTERM)
        game.expect_exit("SIGTERM", 128 + signal.SIGTERM)
    print(f"e2e: scrolled down {shift} rows ({matching} of {HEIGHT} rows match); SIGTERM ended it")


def expect_ship_at(game, x, when):
    """The columns the ship covers, within its width from x on. A ship moving between the
    two shots would cover more of them than its width."""
    before, after, shift, matching = game.scrolled_pair()
    check_scroll(shift, matching)
    left, right = moving_columns(before, after, shift)
    if not (x <= left and right < x + SHIP_WIDTH):
        fail(f"{when} the ship covers columns {left}..{right}, "
             f"not a still ship within {x}..{x + SHIP_WIDTH - 1}")
    return left, right


def ship_case(program):
    with ship_alone(program) as alone, VirtualDisplay() as display, Game(alone, display) as game:
        left, right = steer_to_the_right_edge(game, display)
    print(f"e2e: the ship went right and stopped at columns {left}..{right}; Escape ended it")


def steer_to_the_right_edge(game, display):
    """The ship, held right, goes from its start to the right edge and stays there; Escape then
    ends the game with 0. The columns it covers at the edge."""
    expect_ship_at(game, SHIP_START_X, "at the start")
    # The ship needs about a second from the middle to the edge; the rest is for slow machines.
    display.run("xdotool", "keydown", "Right")
    time.sleep(3)
    display.run("xdotool", "keyup", "Right")
    game.check_alive()
    edge = expect_ship_at(game, WIDTH - SHIP_WIDTH, "after Right")
    display.run("xdotool", "key", "Escape")
    game.expect_exit("Escape")
    return edge


def no_display_case(program):
    """One line, whose hint runs the game as it was started; nothing from the libraries SDL
    tried on the way (Wayland's complaint about XDG_RUNTIME_DIR)."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")}
    environment["ZENK_NO_MESSAGE_BOX"] = "1"
    try:
        result = subprocess.run([program], env=environment, stderr=subprocess.PIPE, text=True,
                                timeout=EXIT_SECONDS * 2, check=False)
    except subprocess.TimeoutExpired:
        fail("without a display Salvek1 runs on instead of stopping")
    if result.returncode == 0:
        fail("without a display Salvek1 ended with status 0")
    if "no display could be opened" not in result.stderr or "xvfb-run" not in result.stderr:
        fail(f"without a display the message does not say so or how to get one: {result.stderr!r}")
    hint = f'xvfb-run -s "-screen 0 1024x768x24" {program}\n'
    if len(result.stderr.splitlines()) != 1 or not result.stderr.endswith(hint):
        fail(f"without a display stderr is not one line ending in {hint!r}: {result.stderr!r}")
    print(f"e2e: without a display, status {result.returncode}: {result.stderr.splitlines()[-1]}")


def no_picture_case(program):
    folder = os.path.dirname(os.path.realpath(program))
    missing = [name for name in PICTURES if not os.path.exists(os.path.join(folder, name))]
    if not missing:
        fail(f"no picture is missing from {folder}")
    # The first missing picture stops the loading, so it is the only one named.
    expected = f"Zenk: Cannot open file {os.path.join(folder, missing[0])}."
    with VirtualDisplay() as display, Game(program, display) as game:
        line = expect_error_line(game, missing[0], expected, "No such file or directory")
    print(f"e2e: {line}")


def expect_error_line(game, missing, expected, cause=None):
    """The game's first error line, with `missing` missing: `expected`, then the cause in
    brackets (`cause`, or any where the system's words vary); the game then ends with 1."""
    if not select.select([game.process.stderr], [], [], 30)[0]:
        fail(f"with {missing} missing nothing comes on stderr")
    line = game.process.stderr.readline().rstrip("\n")
    said = re.escape(expected) + (r" \(" + re.escape(cause) + r"\)" if cause else r" \(.+\)")
    if not re.fullmatch(said, line):
        fail(f"with {missing} missing the error is {line!r}, not {expected!r} and its cause")
    game.expect_exit(f"{missing} missing", 1)
    return line


def main():
    program, case = sys.argv[1], sys.argv[2]
    if case == "nodisplay":
        no_display_case(program)
        return
    missing = [tool for tool in ("Xvfb", "xwd", "xdotool") if shutil.which(tool) is None]
    if missing:
        print(f"e2e: skipped, {', '.join(missing)} missing (./scripts/setup installs them)")
        sys.exit(SKIPPED)
    {"scroll": scroll_case, "ship": ship_case, "nopicture": no_picture_case}[case](program)


if __name__ == "__main__":
    main()
