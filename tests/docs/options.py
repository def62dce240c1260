#!/usr/bin/env python3
"""The game's --help and its man page name the same options and the same environment
variables; --version names the version the man page is made for.

Usage: options.py GAME MAN_PAGE VERSION
"""

import re
import subprocess
import sys


def fail(message):
    sys.exit(f"docs.options: {message}")


NAME = re.compile(r"--[a-z]+|\b[A-Z][A-Z_]{2,}\b")


def help_section(text, title):
    """The names in the item column of a section of --help (the lines indented by two)."""
    section = re.search(rf"^{title}:\n(.*?)(?=^\S.*:\n|\Z)", text, re.S | re.M)
    if not section:
        fail(f"--help has no {title} section")
    items = re.findall(r"^  (\S.*?)(?:  |$)", section.group(1), re.M)
    return set(NAME.findall("\n".join(items)))


def man_section(page, title):
    """The names a section of the man page gives its items: the line after each .TP."""
    section = re.search(rf"^\.SH {title}\n(.*?)(?=^\.SH |\Z)", page, re.S | re.M)
    if not section:
        fail(f"the man page has no {title} section")
    tags = re.findall(r"^\.TP\n(.*)$", section.group(1), re.M)
    return set(NAME.findall("\n".join(tags).replace("\\-", "-")))


def main():
    game, page_path, version = sys.argv[1:4]
    result = subprocess.run([game, "--help"], capture_output=True, text=True, check=False)
    if result.returncode != 0 or result.stderr:
        fail(f"--help gave status {result.returncode}, stderr {result.stderr!r}")
    with open(page_path, encoding="utf-8") as page_file:
        page = page_file.read()
    names = []
    for help_title, man_title in (("Options", "OPTIONS"), ("Environment", "ENVIRONMENT")):
        in_help = help_section(result.stdout, help_title)
        in_page = man_section(page, man_title)
        if not in_help or in_help != in_page:
            fail(f"{help_title}: --help names {sorted(in_help)}, the man page {sorted(in_page)}")
        names += sorted(in_help)
    said = subprocess.run([game, "--version"], capture_output=True, text=True, check=False).stdout
    if not said.rstrip("\n").endswith(f" {version}"):
        fail(f"--version says {said!r}, not version {version}")
    print("help and man page agree on", " ".join(names))


if __name__ == "__main__":
    main()
