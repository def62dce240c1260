#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds the example project against it with
# find_package, as another project would.
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
pictures=$(awk '!/^#/ && NF {print "share/games/zenk/" $1}' "$source/data/pictures.txt")
for f in games/zenk lib/games/zenk/Salvek1 $pictures include/zenk/sprites/KsSprites.h \
         lib/cmake/Zenk/ZenkConfig.cmake; do
  [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
cmake -S "$source/examples/sprite" -B "$work/example" -G Ninja \
      -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/example" >/dev/null
[ -x "$work/example/sprite-example" ] && echo "example built against the installed engine"
