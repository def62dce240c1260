#!/usr/bin/env bash
# Makes the Debian package from the build, checks what it says of itself and that apt can
# install it here, unpacks it into a scratch root (the machine itself is left alone) and plays
# the unpacked game there: with its pictures it scrolls, without one it names the missing one
# exactly as a source build does.
#   check-deb.sh BUILD SOURCE VERSION
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb=$work/out/zenk_${version}-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $(basename "$deb"): $(ls "$work/out")"

for field in Package:zenk Version:"$version"-1 Section:games; do
  [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || fail "not $field"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libjpeg62-turbo; do
  [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done
apt-get install --simulate "$deb" >"$work/apt" 2>&1 || fail "apt cannot install it: $(cat "$work/apt")"
# Debian's own checks, errors and warnings alike; what they rightly flag and is meant is
# overridden in packaging/zenk.lintian-overrides, each with its reason.
command -v lintian >/dev/null || fail "lintian is missing (./scripts/setup installs it)"
lintian --profile debian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
  fail "lintian finds fault with it: $(cat "$work/lintian")"
if dpkg-deb -c "$deb" | grep -E 'usr/include/|cmake/Zenk|zenk-replay'; then
  fail "the engine's development files are in the game's package"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
game=$root/usr/lib/games/zenk data=$root/usr/share/games/zenk
[ "$(readlink -f "$root/usr/games/zenk")" = "$game/Salvek1" ] || fail "usr/games/zenk does not lead to the game"
# The licence as the package states it is the project's, and its history reaches this version.
doc=$root/usr/share/doc/zenk
sed -n '/^License: Zlib$/,/^$/{/^License/d;/^$/d;s/^ //;s/^\.$//;p}' "$doc/copyright" |
  cmp -s - <(tail -n +3 "$source/LICENSE") || fail "the copyright file's Zlib text is not LICENSE's"
changed=$(zcat "$doc/changelog.Debian.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changed" = "$version-1" ] || fail "changelog.Debian's latest entry is $changed, not $version-1"
desktop=$root/usr/share/applications/io.github.zenk.zenk.desktop
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=zenk' "$desktop" && grep -qx 'Icon=zenk' "$desktop" || fail "the desktop entry does not start zenk with its icon"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/io.github.zenk.zenk.metainfo.xml" ||
  fail "the AppStream metadata is not valid"
for size in 64 128; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/zenk.png
  # The ship, opaque in the middle, on a background the desktop shows through.
  [ "$(convert "$icon" -format '%m %wx%h %[fx:p{0,0}.a] %[fx:p{w/2,h/2}.a]' info:)" = \
    "PNG ${size}x$size 0 1" ] || fail "no ${size}x$size PNG icon of the ship on transparency"
done
# The game's pictures, from its list: FILE NAME KIND ABOUT a line.
pictures=$(awk '!/^#/ && NF {print $1}' "$source/data/pictures.txt")
background=$(awk '!/^#/ && $3 == "background" {print $1}' "$source/data/pictures.txt")
ship=$(awk '!/^#/ && $2 == "Ship" {print $1}' "$source/data/pictures.txt")
for picture in $pictures; do
  [ -f "$data/$picture" ] && [ ! -L "$data/$picture" ] || fail "usr/share/games/zenk has no $picture"
  [ "$(readlink -f "$game/$picture")" = "$data/$picture" ] || fail "no link to $picture beside the game"
  zcat "$root/usr/share/man/man6/zenk.6.gz" | grep -qxF ".I /usr/share/games/zenk/$picture" ||
    fail "the man page does not name the installed $picture"
done

e2e=$source/tests/e2e/game_e2e.py
python3 "$e2e" "$root/usr/games/zenk" scroll
rm "$game/$ship"
python3 "$e2e" "$root/usr/games/zenk" nopicture
mkdir "$work/source-build"
cp "$build/bin/Salvek1" "$build/bin/$background" "$work/source-build/"
python3 "$e2e" "$work/source-build/Salvek1" nopicture
echo "package installed and played"
