#!/usr/bin/env bash
# fence.format checks the project's files only: a badly formatted file in a build's folder
# (Debian's obj-<triplet>, any folder a CMakeCache.txt marks) or under build-cache/ is not the
# project's, in a git checkout or in a plain copy of the tree, while one among the project's
# files, added or not, still fails the check.
# Usage: format_build_folder.sh SOURCE_ROOT
set -euo pipefail
root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bad='int  main( ){return 0 ;}'

cp "$root/.clang-format" "$scratch/"
mkdir -p "$scratch/host"
cp "$root/host/KeyLatch.h" "$scratch/host/"
for folder in obj-x86_64-linux-gnu elsewhere/configured; do
  mkdir -p "$scratch/$folder/CMakeFiles"
  touch "$scratch/$folder/CMakeCache.txt"
  echo "$bad" >"$scratch/$folder/CMakeFiles/x.cpp"
done
mkdir -p "$scratch/build-cache/libjpeg-turbo"
echo "$bad" >"$scratch/build-cache/libjpeg-turbo/x.h"

# Passes, and fails once a file of the project's own is badly formatted.
expect() {
  local how=$1
  if ! "$root/tests/fence/format.sh" "$scratch" >/dev/null; then
    echo "$how: failed on a clean tree"
    exit 1
  fi
  # In a checkout, a new file counts before it is added.
  echo "$bad" >"$scratch/host/bad.cpp"
  if "$root/tests/fence/format.sh" "$scratch" >/dev/null; then
    echo "$how: passed a badly formatted file of the project's"
    exit 1
  fi
  rm "$scratch/host/bad.cpp"
}

expect plain
git -C "$scratch" init -q
git -C "$scratch" add .clang-format host
expect git
echo "format fence skips build folders"
