#!/usr/bin/env bash
# Builds the interpreter benchmark (Release, -O2) and runs it beside lua5.4 on the
# same two loops, 5 runs each side; prints the medians and the time ratio
# (valdrin / lua5.4: at most 1.0 means we are at least as fast).
#   bench/run-interpreter-bench.sh        (BUILD_DIR overrides build-bench/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
runs=5

command -v lua5.4 >/dev/null || { echo "lua5.4 is missing (tools/install-deps.sh --bench)" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DVALDRIN_BENCH=ON -DVALDRIN_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_interpreter -j2 >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for loop in float array; do
  ours=$(for _ in $(seq $runs); do "$build/bench/bench_interpreter" "$loop" 2>/dev/null; done | median)
  lua=$(for _ in $(seq $runs); do lua5.4 "$root/bench/loops.lua" "$loop" 2>/dev/null; done | median)
  ratio=$(awk -v a="$ours" -v b="$lua" 'BEGIN { printf "%.2f", a / b }')
  printf '%-5s loop: valdrin %ss  lua5.4 %ss  ratio %s  (medians of %d runs)\n' "$loop" "$ours" "$lua" "$ratio" "$runs"
done
