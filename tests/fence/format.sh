#!/usr/bin/env bash
# The tree keeps its own style: every C++ file is as clang-format leaves it (.clang-format at
# the root; Debian's clang-format 14, which scripts/setup installs). Prints the files that are
# not and exits 1; `clang-format -i FILE` mends one.
# Only the project's own files: those git tracks in a checkout; elsewhere (an unpacked source)
# a walk that skips every build's folder (any holding a CMakeCache.txt, as Debian's
# obj-<triplet> does) and the output folders, where CMake's files and foreign sources lie.
set -euo pipefail
cd "$1"
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | sort)
else
  mapfile -t files < <(find . -type d \( -path './.git' -o -path './build*' -o -path './obj-*' \
                                 -o -path './debian' -o -exec test -e '{}/CMakeCache.txt' \; \) \
                         -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print | sort)
fi
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "not formatted (clang-format -i mends them):"
  grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /'
  exit 1
fi
echo "formatted: ${#files[@]} files as clang-format leaves them"
