#!/usr/bin/env bash
# Prints the project's own C++ files, one a line, relative to the tree given: those git tracks
# in a checkout; elsewhere (an unpacked source) a walk that skips every build's folder (any
# holding a CMakeCache.txt, as Debian's obj-<triplet> does) and the output folders, where
# CMake's files and foreign sources lie.
set -euo pipefail
cd "$1"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  git ls-files -- '*.cpp' '*.h' | sort
else
  find . -type d \( -path './.git' -o -path './build*' -o -path './obj-*' -o -path './debian' \
                    -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
       -o \( -name '*.cpp' -o -name '*.h' \) -type f -print | sed 's#^\./##' | sort
fi
