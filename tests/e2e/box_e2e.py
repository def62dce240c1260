#!/usr/bin/env python3
"""The error box and the end signals of the real Salvek1 on a virtual X display of 640 x 480.
The box comes from a copy of the game's folder without its ship picture; once it is dismissed
the game, which has nothing to show, ends at its dead end: the error text again in an ordinary
window, which Escape, Enter or a close request ends with status 1.

  box_e2e.py SALVEK1 desktop         under a window manager, the desktop's box (the server has
                                     fonts), centred; Enter dismisses it, Escape the dead end
  box_e2e.py SALVEK1 desktop_escape  the same, Escape for the box and a close request from the
                                     window manager (its Alt+F4) for the dead end's window
  box_e2e.py SALVEK1 nowm            without a window manager, fonts or not, the box the game
                                     draws (the desktop's would take no keys); Enter, then Escape
  box_e2e.py SALVEK1 nofonts         the drawn box without fonts; Escape, then Enter
  box_e2e.py SALVEK1 click           a click on the drawn box's OK dismisses it; Alt+F4, which
                                     no window manager turns into a close request, ends the dead end
  box_e2e.py SALVEK1 sigterm_fonts   SIGTERM while the desktop's box is up ends the game and box
  box_e2e.py SALVEK1 sigterm_nofonts SIGTERM while the drawn box is up ends the game
  box_e2e.py SALVEK1 sigterm_deadend SIGTERM at the dead end ends the game
  box_e2e.py SALVEK1 sigkill         the desktop's box dies with a killed game
  box_e2e.py SALVEK1 startup         SIGHUP, SIGINT, SIGTERM end a start-up stuck on an X server
                                     that never answers
  box_e2e.py SALVEK1 play            SIGHUP, SIGINT, SIGTERM end the running game

A game ended by a signal exits with 128 + the signal's number. Exits 77 (skipped) where Xvfb,
xwd, convert or xdotool is missing, or openbox for the cases under a window manager."""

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
from game_e2e import (HEIGHT, PICTURES, SHIP, SKIPPED, WIDTH, Game, VirtualDisplay,
                      fail)  # noqa: E402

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
        # xwd fails where a window goes or changes while it reads the screen window by window,
        # as the boxes' windows do: another dump a moment later finds it settled.
        attempts = 20
        for attempt in range(attempts):
            try:
                self.rgb = display.run("sh", "-c", "xwd -root -silent | convert xwd:- rgb:-")
                return
            except subprocess.CalledProcessError:
                if attempt == attempts - 1:
                    raise
                time.sleep(0.1)

    def lit_bounds(self):
        """Left, top, right and bottom of what is not black, or None on a black screen. A row
        all of one colour is a window's background (what a window manager's full screen
        uncovers before any frame is drawn), never a box."""
        row_bytes = 3 * WIDTH
        row = lambda y: self.rgb[row_bytes * y:row_bytes * (y + 1)]
        rows = [y for y in range(HEIGHT) if row(y).strip(b"\0") and row(y) != row(y)[:3] * WIDTH]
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


class WindowManager:
    """Openbox on the display, up once it has claimed the screen; stopped on leaving."""

    def __init__(self, display):
        if shutil.which("openbox") is None:
            print("e2e: skipped, openbox missing (./scripts/setup installs it)")
            sys.exit(SKIPPED)
        self.display = display

    def __enter__(self):
        self.process = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=self.display.name),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("the window manager starting", lambda: b"window id" in self.display.run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
        return self

    def __exit__(self, *error):
        self.process.terminate()
        self.process.wait()


class BoxedGame:
    """The game without its ship, its error box up and checked to be centred: the desktop's
    where the server has fonts and a window manager gives the box the keyboard, else the one
    the game draws."""

    def __init__(self, program, fonts, manager=False):
        self.stack = contextlib.ExitStack()
        copy = self.stack.enter_context(folder_without_ship(program))
        self.display = self.stack.enter_context(VirtualDisplay(*(() if fonts else NO_FONTS)))
        if fonts and not self.has_desktop_box_font():
            self.stack.close()
            print("e2e: skipped, the X server has no font for the desktop's box "
                  "(./scripts/setup installs xfonts-base)")
            sys.exit(SKIPPED)
        if manager:
            self.stack.enter_context(WindowManager(self.display))
        self.game = self.stack.enter_context(Game(copy, self.display, message_box=True))
        self.desktop_box = fonts and manager
        self.manager = manager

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
        if self.shows_drawn_box() == self.desktop_box:
            fail(f"the box is {'the drawn one' if self.desktop_box else 'not the drawn one'}")
        self.box_processes = children(self.game.process.pid)
        if self.desktop_box and not self.box_processes:
            fail("the desktop's box is up but the game has no child process showing it")
        if "Cannot open file" not in self.game.process.stderr.readline():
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

    def shows_drawn_box(self):
        return RgbScreen(self.display).shows_colour(DRAWN_CAPTION_BAR)

    def point_at(self, x, y):
        self.display.run("xdotool", "mousemove", str(x), str(y))

    def key(self, name):
        self.display.run("xdotool", "key", name)

    def expect_dead_end(self, dismissed_by):
        """After the box: the game, with nothing to show, puts the error text in an ordinary
        window (a framed one under a window manager) and waits there."""
        if self.desktop_box:
            wait_for(f"the desktop's box going after {dismissed_by}", lambda: not any(
                not ended(child) for child in self.box_processes))
        wait_for(f"the dead end's text after {dismissed_by}", self.shows_drawn_box)
        time.sleep(1)
        self.game.check_alive()
        if not self.shows_drawn_box():
            fail(f"after {dismissed_by} the error text does not stay")
        if self.manager:
            window = self.display.run("xdotool", "getactivewindow").decode().strip()
            extents = self.display.run("xprop", "-id", window, "_NET_FRAME_EXTENTS").decode()
            if "=" not in extents or extents.split("=")[1].replace("0", "").strip(" ,\n") == "":
                fail(f"the dead end's window has no frame: {extents.strip()}")

    def expect_end(self, how, status=1):
        self.game.expect_exit(how, status)

    def expect_box_processes_end(self):
        for child in self.box_processes:
            wait_for(f"the box's process {child} ending with the game", lambda: ended(child))


# How each case dismisses the box and then ends the dead end: by key names, or "click" on OK.
KEY_CASES = {
    "desktop": dict(fonts=True, manager=True, box="Return", end="Escape"),
    "desktop_escape": dict(fonts=True, manager=True, box="Escape", end="alt+F4"),
    "nowm": dict(fonts=True, manager=False, box="Return", end="Escape"),
    "nofonts": dict(fonts=False, manager=False, box="Escape", end="Return"),
    "click": dict(fonts=False, manager=False, box="click", end="alt+F4"),
}


def key_case(program, fonts, manager, box, end):
    with BoxedGame(program, fonts, manager) as boxed:
        if box == "click":
            left, _, right, bottom = boxed.bounds
            boxed.point_at((left + right) // 2, bottom - DRAWN_OK_ABOVE_BOTTOM)
            boxed.display.run("xdotool", "click", "1")
        else:
            boxed.key(box)
        boxed.expect_dead_end(box)
        boxed.key(end)
        boxed.expect_end(f"{end} at the dead end")
    kind = "desktop's" if boxed.desktop_box else "drawn"
    print(f"e2e: the {kind} box at {boxed.bounds} went with {box}; {end} ended the dead end, "
          "status 1")


def sigterm_case(program, fonts, dead_end=False):
    with BoxedGame(program, fonts, manager=fonts) as boxed:
        if dead_end:
            boxed.key("Return")
            boxed.expect_dead_end("Return")
        boxed.game.process.send_signal(signal.SIGTERM)
        boxed.game.expect_exit("SIGTERM with the box up", 128 + signal.SIGTERM)
        boxed.expect_box_processes_end()
    where = "at its dead end" if dead_end else "with its box up"
    print(f"e2e: SIGTERM ended the game {where} ({len(boxed.box_processes)} box process)")


def sigkill_case(program):
    with BoxedGame(program, fonts=True, manager=True) as boxed:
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
        **{name: lambda c=c: key_case(program, **c) for name, c in KEY_CASES.items()},
        "sigterm_fonts": lambda: sigterm_case(program, fonts=True),
        "sigterm_nofonts": lambda: sigterm_case(program, fonts=False),
        "sigterm_deadend": lambda: sigterm_case(program, fonts=False, dead_end=True),
        "sigkill": lambda: sigkill_case(program),
        "play": lambda: play_case(program),
    }[case]()


if __name__ == "__main__":
    main()
