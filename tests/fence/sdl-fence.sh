#!/usr/bin/env bash
# SDL stays behind the host: only the SDL host and the benchmarks that measure SDL include it.
set -euo pipefail
cd "$1"
found=$(grep -rlE '#\s*include\s*[<"]SDL' --include='*.h' --include='*.cpp' . \
        | grep -vE '^\./(host/SdlHost\.cpp|bench/|build[^/]*/)' || true)
if [ -n "$found" ]; then
  echo "SDL included outside the host:"; echo "$found"; exit 1
fi
echo "SDL is fenced in"
