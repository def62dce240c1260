#!/usr/bin/env bash
# The tree keeps its own style: every C++ file of the project (sources.sh) is as clang-format
# leaves it (.clang-format at the root; Debian's clang-format 14, which scripts/setup
# installs). Prints the files that are not and exits 1; `clang-format -i FILE` mends one.
set -euo pipefail
mapfile -t files < <("$(dirname "$0")/sources.sh" "$1")
cd "$1"
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "not formatted (clang-format -i mends them):"
  grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /'
  exit 1
fi
echo "formatted: ${#files[@]} files as clang-format leaves them"
