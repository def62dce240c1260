#!/usr/bin/env bash
# The engine as another project takes it up. Builds as ./scripts/play does (the release
# preset's settings, the game alone) in a scratch folder, installs that into a fresh prefix,
# which builds whatever else the install copies, and checks what landed; then builds the
# example against the prefix with find_package, as the README says, and runs it: from its own
# folder it shows the ship beside it, and without the picture it names the path it looked at.
#   check-install.sh SOURCE
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

cmake --preset release -S "$source" -B "$work/build" >/dev/null
cmake --build "$work/build" --target Salvek1 >/dev/null
prefix=$work/prefix
cmake --install "$work/build" --prefix "$prefix" >"$work/install" 2>&1 ||
  fail "cmake --install after a build of the game alone: $(tail -n 5 "$work/install")"
pictures=$(awk '!/^#/ && NF {print "share/games/zenk/" $1}' "$source/data/pictures.txt")
for f in games/zenk lib/games/zenk/Salvek1 lib/games/zenk/zenk-replay $pictures \
         share/icons/hicolor/64x64/apps/zenk.png share/doc/zenk/copyright \
         include/zenk/sprites/KsSprites.h lib/cmake/Zenk/ZenkConfig.cmake; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

cmake -S "$source/examples/sprite" -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      >/dev/null
cmake --build "$work/example" >/dev/null
echo "example built against the installed engine"
cd "$work/example"
[ -f Ladja.bmp ] || fail "the example's build put no Ladja.bmp beside it"
run() { xvfb-run -a -s "-screen 0 640x480x24" ./sprite-example; }
run || fail "the example failed from its own folder with its picture beside it"
rm Ladja.bmp
if run 2>"$work/errors"; then fail "the example ran without its picture"; fi
grep -qF "$work/example/Ladja.bmp" "$work/errors" ||
  fail "without its picture the example does not name where it looked: $(cat "$work/errors")"
echo "example ran from its own folder, and without its picture named where it looked"
