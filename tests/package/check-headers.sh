#!/usr/bin/env bash
# Installs the engine's development files alone into a fresh prefix and compiles each installed
# header on its own, as the first include of a file of another project that has only the
# installed include folder: a header that needs another first, that includes one left out of
# the install, or that needs a library's headers the engine's targets do not pass on, fails.
#   check-headers.sh BUILD CXX
set -euo pipefail
build=$1 cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --component dev --prefix "$prefix" >/dev/null
include=$prefix/include/zenk
[ -f "$include/sprites/KsSprites.h" ] || { echo "headers: the dev component has no KsSprites.h"; exit 1; }
outside=$(find "$prefix" -path "$include" -prune -o -name '*.h' -print)
[ -z "$outside" ] || { echo "headers: installed outside include/zenk: $outside"; exit 1; }

# Our warnings are our own build's, not the other project's.
if grep -n 'zenk_warnings\|-Wall\|-Werror' "$prefix"/lib/cmake/Zenk/*.cmake; then
  echo "headers: the installed targets carry the engine's warnings"
  exit 1
fi

failed=0 count=0
while IFS= read -r header; do
  count=$((count + 1))
  echo "#include \"$header\"" >"$work/alone.cpp"
  if ! "$cxx" -std=c++20 -fsyntax-only -I"$include" "$work/alone.cpp" 2>"$work/errors"; then
    echo "headers: $header does not compile alone:"
    head -n 5 "$work/errors"
    failed=1
  fi
done < <(cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort)
[ "$failed" -eq 0 ] && echo "$count installed headers compile alone"
exit "$failed"
