#!/usr/bin/env python3
"""The layers hold: every include in the tree points down or sideways, never up.

    host <- display <- platform <- sprites, timing <- game <- tools, bench, fuzz

A folder may include its own headers and those of the layers below it. SDL is included only by
the SDL host (and by the benchmarks that measure against SDL); each other host's system headers
only by that host. Usage: layers.py SOURCE_ROOT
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
}
# A system header family and the files that alone may include it.
SYSTEM = [
    (re.compile(r"SDL"), re.compile(r"^(host/Sdl[^/]*|bench/[^/]*)$")),
    (re.compile(r"X11/"), re.compile(r"^host/Sdl[^/]*$")),
    (re.compile(r"emscripten"), re.compile(r"^host/BrowserHost[^/]*$")),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)


def problems(root):
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        top = relative.split("/")[0]
        if top.startswith("build") or top == "tests":
            continue
        for quote, header in INCLUDE.findall(path.read_text(errors="replace")):
            for family, allowed in SYSTEM:
                if family.match(header) and not allowed.match(relative):
                    yield f"{relative}: includes {header}, which belongs to another host"
            if quote != '"' or "/" not in header or top not in BELOW:
                continue
            layer = header.split("/")[0]
            if layer != top and layer in BELOW and layer not in BELOW[top]:
                yield f"{relative}: includes {header}, a layer above {top}/"


def main():
    found = list(problems(pathlib.Path(sys.argv[1])))
    for line in found:
        print(line)
    if found:
        sys.exit(1)
    print("layers hold: no include points up, SDL is fenced in")


if __name__ == "__main__":
    main()
