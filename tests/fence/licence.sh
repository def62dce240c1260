#!/usr/bin/env bash
# Every C++ file of the project (sources.sh) names its licence on its first line, so that a
# header copied into another project alone still says under what terms (LICENSE).
set -euo pipefail
mapfile -t files < <("$(dirname "$0")/sources.sh" "$1")
cd "$1"
missing=()
for file in "${files[@]}"; do
  [ "$(head -n 1 "$file")" = "// SPDX-License-Identifier: Zlib" ] || missing+=("$file")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "no licence line first (// SPDX-License-Identifier: Zlib):"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "licensed: ${#files[@]} files name their licence"
