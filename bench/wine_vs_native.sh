#!/usr/bin/env bash
# bench_wine built for Linux (the bench preset) and for Windows (the windows preset) and run
# in turns, the Windows one under Wine, five times each, on one core, at the same CPU dispatch
# level: avx2, what a typical Windows desktop has, and avx512 where this processor has it.
# Both builds' pixels must agree, byte for byte (bench_wine's `pixels` lines). Prints, per
# level, one `ratio NAME VALUE` line per job: the native median over the Wine median, so 1
# means Wine adds nothing. avx2's are blit_wine_vs_native and present_wine_vs_native, the
# other levels' carry the level's name after them.
#   bench/wine_vs_native.sh      (./scripts/bench runs it as its `== wine` section)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/windows deps
WINEPREFIX=$(./scripts/windows wine-prefix)
export WINEPREFIX WINEDEBUG=-all
cmake --preset windows >/dev/null
cmake --build --preset windows --target bench_wine
cmake --preset bench >/dev/null
cmake --build --preset bench --target bench_wine

native=(build-bench/bin/bench_wine)
windows=(wine build-windows/cmake/bin/bench_wine.exe)
# The last core, so that both builds run on the same one whatever else the machine does.
core=$(($(nproc) - 1))
runs=5

# One run of the program (its words) at LEVEL: its `cpu` and `pixels` lines, then
# `BENCHMARK MEDIAN UNIT` per job, each the median of its five repetitions. Wine's console writes
# Windows line ends.
run() {
  local level=$1
  shift
  ZENK_CPU=$level taskset -c "$core" "$@" --benchmark_repetitions=5 --benchmark_min_time=0.05 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | tr -d '\r' |
    awk -F, '/^(cpu|pixels) / { print; next }
             $1 ~ /_median"$/ { name = $1; gsub(/"|_median/, "", name); print name, $3, $5 }'
}

# The middle of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The level the programs take when pinned to LEVEL, as the native build reports it.
taken() { ZENK_CPU=$1 "${native[@]}" --benchmark_filter='^$' 2>/dev/null | sed -n 's/^cpu //p'; }

for level in avx2 avx512; do
  if [ "$(taken "$level")" != "$level" ]; then
    echo "wine: $level skipped, this processor does not have it"
    continue
  fi
  ours=() theirs=()
  for _ in $(seq "$runs"); do
    ours+=("$(run "$level" "${native[@]}")")
    theirs+=("$(run "$level" "${windows[@]}")")
  done
  native_pixels=$(grep -E '^(cpu|pixels) ' <<<"${ours[0]}")
  wine_pixels=$(grep -E '^(cpu|pixels) ' <<<"${theirs[0]}")
  if [ "$native_pixels" != "$wine_pixels" ]; then
    printf 'wine: at %s the builds differ\nnative:\n%s\nwine:\n%s\n' "$level" "$native_pixels" \
      "$wine_pixels" >&2
    exit 1
  fi
  echo "$level: $(sed -n 's/^pixels //p' <<<"$native_pixels" | paste -sd ' ') in both builds"
  suffix=$([ "$level" = avx2 ] || echo "_$level")
  for job in blit:BM_KeyedShip present:BM_Present640; do
    benchmark=${job#*:}
    n=$(printf '%s\n' "${ours[@]}" | awk -v b="$benchmark" '$1 == b { print $2 }' | median)
    w=$(printf '%s\n' "${theirs[@]}" | awk -v b="$benchmark" '$1 == b { print $2 }' | median)
    unit=$(awk -v b="$benchmark" '$1 == b { print $3; exit }' <<<"${ours[0]}")
    echo "$level $benchmark: native $n $unit, Wine $w $unit"
    awk -v n="$n" -v w="$w" -v name="${job%%:*}_wine_vs_native$suffix" \
      'BEGIN { printf "ratio %s %.3f\n", name, n / w }'
  done
done
