#!/usr/bin/env bash
# Object drawing: the engine beside the minimal GLFW program, scene by scene,
# alternating the two for ROUNDS rounds so both see the same machine load; prints
# the median of each side's per-run medians and their ratio.
# Usage: bench/run-object-draw-bench.sh [BUILD_DIR] [ROUNDS] [SECONDS]
set -euo pipefail
build=${1:-build-bench}
rounds=${2:-5}
seconds=${3:-2}
engine="$build/bench/bench_object_draw"
minimal="$build/bench/bench_object_draw_minimal"
run() {
  if [[ -n "${DISPLAY:-}" ]]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$@"; fi
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
for scene in 0 1 2; do
  e=() m=() name=""
  for ((r = 0; r < rounds; ++r)); do
    line=$(run "$minimal" "$seconds" "$scene" | grep '^minimal')
    m+=("$(awk '{for (i = 1; i <= NF; ++i) if ($i == "ms/frame") print $(i-1)}' <<<"$line")")
    line=$(run "$engine" "$seconds" "$scene" 2>/dev/null | grep '^engine')
    e+=("$(awk '{for (i = 1; i <= NF; ++i) if ($i == "ms/frame") print $(i-1)}' <<<"$line")")
    name=$(sed -E 's/^engine +//; s/ +[0-9.]+ ms\/frame.*//' <<<"$line")
  done
  me=$(printf '%s\n' "${e[@]}" | median)
  mm=$(printf '%s\n' "${m[@]}" | median)
  printf '%-24s engine %8.2f ms   minimal %8.2f ms   ratio %.3f   (runs: engine %s | minimal %s)\n' \
    "$name" "$me" "$mm" "$(awk -v a="$me" -v b="$mm" 'BEGIN {print a / b}')" "${e[*]}" "${m[*]}"
done
