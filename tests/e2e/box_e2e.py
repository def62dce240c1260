#!/usr/bin/env python3
"""The error box and the end signals of the real Salvek1 on a virtual X display of 640 x 480.
The box comes from a copy of the game's folder without its ship picture.

  box_e2e.py SALVEK1 fonts           the desktop's box (the server has fonts), centred; Enter
                                     dismisses it and the game goes on
  box_e2e.py SALVEK1 nofonts         the same with the box the game draws itself (no fonts)
  box_e2e.py SALVEK1 click           a click on the drawn box's OK dismisses it
  box_e2e.py SALVEK1 sigterm_fonts   SIGTERM while the desktop's box is up ends the game and box
  box_e2e.py SALVEK1 sigterm_nofonts SIGTERM while the drawn box is up ends the game
  box_e2e.py SALVEK1 sigkill         the desktop's box dies with a killed game
  box_e2e.py SALVEK1 startup         SIGHUP, SIGINT, SIGTERM end a start-up stuck on an X server
                                     that never answers
  box_e2e.py SALVEK1 play            SIGHUP, SIGINT, SIGTERM end the running game

A game ended by a signal exits with 128 + the signal's number. Exits 77 (skipped) where Xvfb,
xwd, convert or xdotool is missing."""

import contextlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from game_e2e import (HEIGHT, PICTURES, SHIP, SKIPPED, WIDTH, Game, VirtualDisplay, fail,
                      next_error_line)  # noqa: E402

END_SIGNALS = (signal.SIGHUP, signal.SIGINT, signal.SIGTERM)
WAIT_SECONDS = 20  # for anything to happen at all; only a hang takes so long
NO_FONTS = ("-fp", "built-ins")  # the server's own cursor and "fixed" font only
DESKTOP_BOX_FONT = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*"  # what SDL's X11 box asks for
DRAWN_CAPTION_BAR = 0x0A246A
# The drawn box's OK button: its centre lies this far above the frame's last row.
DRAWN_OK_ABOVE_BOTTOM = 20


def wait_for(what, check):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.2)
    fail(f"{what} did not happen within {WAIT_SECONDS} s")


class RgbScreen:
    """The root window as 8-bit RGB triples, through ImageMagick, which reads every layout of
    xwd's dump (it reports odd pixel sizes while another client's window is up)."""

    def __init__(self, display):
        self.rgb = display.run("sh", "-c", "xwd -root -silent | convert xwd:- rgb:-")

    def lit_bounds(self):
        """Left, top, right and bottom of what is not black, or None on a black screen."""
        row_bytes = 3 * WIDTH
        rows = [y for y in range(HEIGHT) if self.rgb[row_bytes * y:row_bytes * (y + 1)].strip(b"\0")]
        if not rows:
            return None
        columns = [x for x in range(WIDTH)
                   if any(self.rgb[3 * (WIDTH * y + x):3 * (WIDTH * y + x) + 3].strip(b"\0")
                          for y in rows)]
        return columns[0], rows[0], columns[-1], rows[-1]

    def shows_colour(self, colour):
        return colour.to_bytes(3, "big") in {self.rgb[i:i + 3] for i in range(0, len(self.rgb), 3)}


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as listing:
            return [int(child) for child in listing.read().split()]
    except FileNotFoundError:
        return []


def ended(pid):
    """Gone, or a zombie that nobody reaps."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


@contextlib.contextmanager
def folder_without_ship(program):
    """The game's folder copied without the ship's picture; yields the copy's program."""
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.dirname(program)
        for name in [os.path.basename(program)] + [p for p in PICTURES if p != SHIP]:
            shutil.copy2(os.path.join(source, name), folder)
        yield os.path.join(folder, os.path.basename(program))


class BoxedGame:
    """The game without its ship, its error box up and checked to be centred."""

    def __init__(self, program, fonts):
        self.stack = contextlib.ExitStack()
        copy = self.stack.enter_context(folder_without_ship(program))
        self.display = self.stack.enter_context(VirtualDisplay(*(() if fonts else NO_FONTS)))
        if fonts and not self.has_desktop_box_font():
            self.stack.close()
            print("e2e: skipped, the X server has no font for the desktop's box "
                  "(./scripts/setup installs xfonts-base)")
            sys.exit(SKIPPED)
        self.game = self.stack.enter_context(Game(copy, self.display, message_box=True))
        self.fonts = fonts

    def __enter__(self):
        try:
            return self.check_box()
        except BaseException:
            self.stack.close()
            raise

    def check_box(self):
        self.bounds = wait_for("an error box on the screen", self.lit)
        left, top, right, bottom = self.bounds
        centre_x, centre_y = (left + right) // 2, (top + bottom) // 2
        # SDL puts its box a third of the way down, ours in the middle.
        if abs(centre_x - WIDTH // 2) > WIDTH // 16 or not HEIGHT // 4 < centre_y < HEIGHT * 3 // 4:
            fail(f"the box at {self.bounds} is not centred on the {WIDTH} x {HEIGHT} screen")
        drawn = RgbScreen(self.display).shows_colour(DRAWN_CAPTION_BAR)
        if drawn == self.fonts:
            fail(f"with{'' if self.fonts else 'out'} fonts the box is "
                 f"{'the drawn one' if drawn else 'not the drawn one'}")
        self.box_processes = children(self.game.process.pid)
        if self.fonts and not self.box_processes:
            fail("the desktop's box is up but the game has no child process showing it")
        if "Cannot open file" not in next_error_line(self.game.process.stderr):
            fail("the error is not on stderr as well")
        return self

    def __exit__(self, *error):
        self.stack.close()

    def has_desktop_box_font(self):
        if shutil.which("xlsfonts") is None:
            return False
        listing = subprocess.run(
            ["xlsfonts", "-display", self.display.name, "-fn", DESKTOP_BOX_FONT],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
        return bool(listing.stdout.strip())

    def lit(self):
        self.game.check_alive()
        return RgbScreen(self.display).lit_bounds()

    def point_at(self, x, y):
        self.display.run("xdotool", "mousemove", str(x), str(y))

    def focus_pointed(self):
        """Gives the window under the pointer the keyboard, as a window manager gives it a new
        dialog; this server has none."""
        location = self.display.run("xdotool", "getmouselocation", "--shell").decode()
        window = dict(line.split("=", 1) for line in location.split())["WINDOW"]
        self.display.run("xdotool", "windowfocus", "--sync", window)

    def expect_dismissed_and_going_on(self, how):
        wait_for(f"the box going away after {how}", lambda: not self.lit())
        # The ship is missing, so no frame is ever shown: the screen stays black, the game runs.
        time.sleep(1)
        if self.lit():
            fail(f"after {how} the screen shows something again")
        self.game.process.send_signal(signal.SIGTERM)
        self.game.expect_exit("SIGTERM", 128 + signal.SIGTERM)

    def expect_box_processes_end(self):
        for child in self.box_processes:
            wait_for(f"the box's process {child} ending with the game", lambda: ended(child))


def enter_case(program, fonts):
    with BoxedGame(program, fonts) as boxed:
        left, top, right, bottom = boxed.bounds
        boxed.point_at((left + right) // 2, (top + bottom) // 2)
        boxed.focus_pointed()
        boxed.display.run("xdotool", "key", "Return")
        boxed.expect_dismissed_and_going_on("Enter")
    print(f"e2e: the box at {boxed.bounds} went with Enter; the game went on until SIGTERM")


def click_case(program):
    with BoxedGame(program, fonts=False) as boxed:
        left, _, right, bottom = boxed.bounds
        boxed.point_at((left + right) // 2, bottom - DRAWN_OK_ABOVE_BOTTOM)
        boxed.display.run("xdotool", "click", "1")
        boxed.expect_dismissed_and_going_on("a click on OK")
    print(f"e2e: the drawn box at {boxed.bounds} went with a click on OK")


def sigterm_case(program, fonts):
    with BoxedGame(program, fonts) as boxed:
        boxed.game.process.send_signal(signal.SIGTERM)
        boxed.game.expect_exit("SIGTERM with the box up", 128 + signal.SIGTERM)
        boxed.expect_box_processes_end()
    print(f"e2e: SIGTERM ended the game with its box up ({len(boxed.box_processes)} box process)")


def sigkill_case(program):
    with BoxedGame(program, fonts=True) as boxed:
        boxed.game.process.kill()
        boxed.game.process.wait()
        boxed.expect_box_processes_end()
    print("e2e: the desktop's box died with the killed game")


def startup_case(program):
    """An X server that takes the connection and never answers: SDL_Init waits for ever."""
    environment = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
    with socket.socket() as server:
        server.bind(("127.0.0.1", 0))
        server.listen()
        port = server.getsockname()[1]
        if port < 6000:
            print("e2e: skipped, no free port at or above 6000 for a dead X server")
            sys.exit(SKIPPED)
        environment.update(DISPLAY=f"127.0.0.1:{port - 6000}", SDL_VIDEODRIVER="x11")
        server.settimeout(WAIT_SECONDS)
        for signo in END_SIGNALS:
            game = subprocess.Popen([program], env=environment, stderr=subprocess.PIPE, text=True)
            try:
                connection, _ = server.accept()
            except socket.timeout:
                game.kill()
                fail(f"Salvek1 did not connect to the X server: {game.communicate()[1]}")
            with connection:
                game.send_signal(signo)
                try:
                    status = game.wait(timeout=WAIT_SECONDS)
                except subprocess.TimeoutExpired:
                    game.kill()
                    fail(f"{signo.name} does not end a start-up stuck in SDL_Init")
            if status != 128 + signo:
                fail(f"{signo.name} during start-up gave status {status}: {game.stderr.read()}")
    print("e2e: SIGHUP, SIGINT and SIGTERM ended a start-up stuck on a dead X server")


def play_case(program):
    for signo in END_SIGNALS:
        with VirtualDisplay() as display, Game(program, display) as game:
            game.first_picture()
            game.process.send_signal(signo)
            game.expect_exit(signo.name, 128 + signo)
    print("e2e: SIGHUP, SIGINT and SIGTERM ended the running game")


def main():
    program, case = sys.argv[1], sys.argv[2]
    if case == "startup":
        startup_case(program)
        return
    missing = [tool for tool in ("Xvfb", "xwd", "convert", "xdotool") if shutil.which(tool) is None]
    if missing:
        print(f"e2e: skipped, {', '.join(missing)} missing (./scripts/setup installs them)")
        sys.exit(SKIPPED)
    {
        "fonts": lambda: enter_case(program, fonts=True),
        "nofonts": lambda: enter_case(program, fonts=False),
        "click": lambda: click_case(program),
        "sigterm_fonts": lambda: sigterm_case(program, fonts=True),
        "sigterm_nofonts": lambda: sigterm_case(program, fonts=False),
        "sigkill": lambda: sigkill_case(program),
        "play": lambda: play_case(program),
    }[case]()


if __name__ == "__main__":
    main()
