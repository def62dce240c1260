#!/usr/bin/env python3
"""The README quotes its example files exactly.

A quoted file is marked by a line `<!-- example: PATH -->`, PATH relative to the source root,
followed by a fenced code block; the block's lines must be the file's bytes. A difference is
printed as a unified diff from the file to the quote. Usage: quoted_files.py SOURCE_ROOT
"""

import difflib
import pathlib
import re
import sys

MARKER = re.compile(rb"^<!-- example: (\S+) -->\n```[a-z]*\n", re.MULTILINE)
FENCE = re.compile(rb"^```\n", re.MULTILINE)


def quotes(readme):
    """Each quoted path with the bytes of its block, or None when the block is not closed."""
    for marker in MARKER.finditer(readme):
        end = FENCE.search(readme, marker.end())
        yield marker.group(1).decode(), readme[marker.end() : end.start()] if end else None


def problems(root):
    readme = (root / "README.md").read_bytes()
    found = list(quotes(readme))
    if not found:
        yield "README.md: no quoted file (<!-- example: PATH --> before a code block)"
    for path, quoted in found:
        if quoted is None:
            yield f"README.md: the quote of {path} has no closing fence"
            continue
        source = root / path
        if not source.is_file():
            yield f"README.md quotes {path}, which does not exist"
            continue
        actual = source.read_bytes()
        if quoted != actual:
            diff = difflib.unified_diff(
                actual.decode(errors="replace").splitlines(keepends=True),
                quoted.decode(errors="replace").splitlines(keepends=True),
                fromfile=path,
                tofile=f"README.md's quote of {path}",
            )
            lines = (line if line.endswith("\n") else line + "\n\\ No newline at end of file\n"
                     for line in diff)
            yield f"README.md's quote of {path} differs from the file:\n" + "".join(lines)


def main():
    found = list(problems(pathlib.Path(sys.argv[1])))
    for problem in found:
        print(problem)
    if found:
        return 1
    print("quoted files hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
