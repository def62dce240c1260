#!/usr/bin/env bash
# Prints the project's own C++ files, one a line, relative to the tree given: in a checkout
# those git tracks and the new ones it does not ignore, so a file is checked before it is
# added; elsewhere (an unpacked source) a walk that skips every build's folder (any
# holding a CMakeCache.txt, as Debian's obj-<triplet> does) and the output folders, where
# CMake's files and foreign sources lie.
set -euo pipefail
cd "$1"
# Whether a path lies in a build's folder or an output folder.
built() {
  case "$1" in build*/* | obj-*/* | debian/*) return 0 ;; esac
  local folder=$1
  while [ "$folder" != . ]; do
    folder=$(dirname "$folder")
    [ -e "$folder/CMakeCache.txt" ] && return 0
  done
  return 1
}
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  {
    git ls-files -- '*.cpp' '*.h'
    git ls-files --others --exclude-standard -- '*.cpp' '*.h' |
      while IFS= read -r file; do built "$file" || printf '%s\n' "$file"; done
  } | sort
else
  find . -type d \( -path './.git' -o -path './build*' -o -path './obj-*' -o -path './debian' \
                    -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
       -o \( -name '*.cpp' -o -name '*.h' \) -type f -print | sed 's#^\./##' | sort
fi
