#!/usr/bin/env python3
"""The layers hold: every include in the tree points down or sideways, never up.

    host <- display <- platform <- sprites, timing <- game <- tools, bench, fuzz

A folder may include its own headers and those of the layers below it. Inside host/, the ground
floor (host/*.h: the seam and what every host shares, and host/os/: the interfaces of the
operating system's services) sees no host; each host folder (host/sdl/, host/browser/,
host/headless/) sees the ground floor and itself, and so does each implementation of the
services (host/posix/, host/windows/). Above host/ the engine sees only the ground floor: which
host runs it is the programs' choice. Each system's headers stay in the folders that serve it.
Usage: layers.py SOURCE_ROOT
"""

import pathlib
import re
import sys

ENGINE = ["host", "display", "platform", "sprites", "timing", "game"]
BELOW = {
    "host": set(),
    "display": {"host"},
    "platform": {"host", "display"},
    "sprites": {"host", "display", "platform"},
    "timing": {"host", "display", "platform"},
    "game": {"host", "display", "platform", "sprites", "timing"},
    "tools": set(ENGINE),
    "bench": set(ENGINE) | {"tools"},
    "fuzz": set(ENGINE) | {"tools"},
    "examples": set(ENGINE),
    "web": set(ENGINE),
}
# The folders of host/ that belong to the ground floor.
GROUND = {"", "os"}
# The other folders of host/ and which of them each may include, besides the ground floor and
# itself.
HOST_FOLDERS = {
    "sdl": set(),
    "browser": set(),
    "headless": set(),
    "posix": set(),
    "windows": set(),
}
# The programs: they choose the host, so they may include any host folder.
PROGRAMS = re.compile(r"^(game/main\.cpp|tools/|bench/|fuzz/|examples/|web/)")
# A system header family and the files that alone may include it.
POSIX_HEADERS = re.compile(
    r"^(unistd|fcntl|poll|dlfcn|pthread|netdb|signal|sys/[a-z_/]+|netinet/[a-z_]+)\.h$")
SYSTEM = [
    (re.compile(r"SDL"), re.compile(r"^(host/sdl/|bench/)")),
    (re.compile(r"X11/"), re.compile(r"^host/sdl/")),
    (re.compile(r"emscripten"), re.compile(r"^host/browser/")),
    # The SDL host's own headers bring in <windows.h> on Windows.
    (re.compile(r"(?i)^windows\.h$"), re.compile(r"^host/(windows|sdl)/")),
    # The benchmarks and the fuzzers are tools of a Linux desktop.
    (POSIX_HEADERS, re.compile(r"^(host/posix/|bench/|fuzz/)")),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)


def host_folder(path):
    """The folder of host/ that a path lies in: '' for the ground floor, None outside host/."""
    parts = path.split("/")
    if parts[0] != "host":
        return None
    return parts[1] if len(parts) > 2 else ""


def host_problem(relative, header):
    """Why an include of a host header breaks the rules inside host/ or above it; None if not."""
    wanted = host_folder(header)
    if wanted is None or wanted in GROUND or PROGRAMS.match(relative):
        return None
    mine = host_folder(relative)
    if mine is None:
        return f"{relative}: includes {header}; above host/ only the ground floor is seen"
    if wanted == mine or wanted in HOST_FOLDERS.get(mine, set()):
        return None
    where = "the ground floor" if mine in GROUND else f"host/{mine}/"
    return f"{relative}: includes {header}, which {where} may not see"


def sources(root):
    """The C++ files of the source folders; build folders, wherever they lie, hold none."""
    for top in BELOW:
        for path in sorted((root / top).rglob("*")):
            if path.suffix in (".h", ".cpp") and path.is_file():
                yield path


def problems(root):
    for path in sources(root):
        relative = path.relative_to(root).as_posix()
        top = relative.split("/")[0]
        for quote, header in INCLUDE.findall(path.read_text(errors="replace")):
            for family, allowed in SYSTEM:
                if family.match(header) and not allowed.match(relative):
                    yield f"{relative}: includes {header}, which belongs to another system"
            if quote != '"' or "/" not in header:
                continue
            layer = header.split("/")[0]
            if layer != top and layer in BELOW and layer not in BELOW[top]:
                yield f"{relative}: includes {header}, a layer above {top}/"
            problem = host_problem(relative, header)
            if problem:
                yield problem


def main():
    found = list(problems(pathlib.Path(sys.argv[1])))
    for line in found:
        print(line)
    if found:
        sys.exit(1)
    print("layers hold: no include points up, each system is fenced in")


if __name__ == "__main__":
    main()
