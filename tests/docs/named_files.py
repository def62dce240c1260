#!/usr/bin/env python3
"""The architecture notes name files that exist.

Every path in backticks in docs/ARCHITECTURE.md (a word with a slash, or a file name with an
extension) must name a file or folder of the tree; `*` matches as in a shell and `{a,b}` names
each. A path with `<...>` or a name starting with `New` is a placeholder for a file a recipe
makes. Usage: named_files.py SOURCE_ROOT
"""

import pathlib
import re
import sys

NOTES = "docs/ARCHITECTURE.md"
CODE = re.compile(r"`([^`\s]+)`")
PATH = re.compile(r"^[\w.*{},/-]+$")
PLACEHOLDER = re.compile(r"<|(^|/)New")
BRACES = re.compile(r"\{([^}]*)\}")


def named(text):
    for token in CODE.findall(text):
        token = token.rstrip(".,;:")
        if not PATH.match(token) or PLACEHOLDER.search(token):
            continue
        if "/" not in token and not re.search(r"\.(h|cpp|py|sh|md|txt|cmake)$", token):
            continue
        yield token


def expansions(token):
    braces = BRACES.search(token)
    if not braces:
        yield token
        return
    for choice in braces.group(1).split(","):
        yield from expansions(token[: braces.start()] + choice + token[braces.end() :])


def missing(root):
    for token in named((root / NOTES).read_text()):
        for path in expansions(token):
            if not any(root.glob(path.rstrip("/"))):
                yield path


def main():
    root = pathlib.Path(sys.argv[1])
    gone = sorted(set(missing(root)))
    for path in gone:
        print(f"{NOTES} names {path}, which the tree does not have")
    if gone:
        sys.exit(1)
    print(f"{NOTES}: every file it names exists")


if __name__ == "__main__":
    main()
