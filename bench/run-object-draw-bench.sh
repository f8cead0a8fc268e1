#!/usr/bin/env bash
# Object drawing: the engine beside the minimal GLFW program and, when it was built,
# beside Irrlicht 1.8, scene by scene, alternating the programs for ROUNDS rounds so
# all see the same machine load; prints the median of each side's per-run medians
# and the ratios engine / minimal and engine / Irrlicht.
# Usage: bench/run-object-draw-bench.sh [BUILD_DIR] [ROUNDS] [SECONDS]
set -euo pipefail
build=${1:-build-bench}
rounds=${2:-5}
seconds=${3:-2}
engine="$build/bench/bench_object_draw"
minimal="$build/bench/bench_object_draw_minimal"
peer="$build/bench/bench_object_draw_irrlicht"
[[ -x "$peer" ]] || peer=""
run() {
  if [[ -n "${DISPLAY:-}" ]]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$@"; fi
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
msPerFrame() { awk '{for (i = 1; i <= NF; ++i) if ($i == "ms/frame") print $(i-1)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / b}'; }
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for scene in 0 1 2; do
  e=() m=() p=() name=""
  for ((r = 0; r < rounds; ++r)); do
    m+=("$(run "$minimal" "$seconds" "$scene" | grep '^minimal' | msPerFrame)")
    if [[ -n "$peer" ]]; then p+=("$(run "$peer" "$seconds" "$scene" 2>/dev/null | grep '^irrlicht' | msPerFrame)"); fi
    line=$(run "$engine" "$seconds" "$scene" 2>/dev/null | grep '^engine')
    e+=("$(msPerFrame <<<"$line")")
    name=$(sed -E 's/^engine +//; s/ +[0-9.]+ ms\/frame.*//' <<<"$line")
  done
  me=$(printf '%s\n' "${e[@]}" | median)
  mm=$(printf '%s\n' "${m[@]}" | median)
  printf '%-24s engine %8.2f ms   minimal %8.2f ms   ratio %.3f' "$name" "$me" "$mm" "$(ratio "$me" "$mm")"
  if [[ -n "$peer" ]]; then
    mp=$(printf '%s\n' "${p[@]}" | median)
    printf '   irrlicht %8.2f ms   ratio %.3f' "$mp" "$(ratio "$me" "$mp")"
  fi
  printf '\n    runs: engine %s | minimal %s' "${e[*]}" "${m[*]}"
  if [[ -n "$peer" ]]; then printf ' | irrlicht %s' "${p[*]}"; fi
  printf '\n'
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
