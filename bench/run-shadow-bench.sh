#!/usr/bin/env bash
# Stencil shadows: the engine beside Irrlicht 1.8, scene by scene, alternating the
# two for ROUNDS rounds so both see the same machine load. Prints the median of each
# side's per-run medians, wall time per frame and CPU time of the drawing thread,
# and the ratios engine / peer (z-fail, its default, and z-pass).
# Usage: bench/run-shadow-bench.sh [BUILD_DIR] [ROUNDS] [SECONDS]
set -euo pipefail
build=${1:-build-bench}
rounds=${2:-5}
seconds=${3:-3}
engine="$build/bench/bench_shadow_volumes"
peer="$build/bench/bench_shadow_irrlicht"
run() {
  if [[ -n "${DISPLAY:-}" ]]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$@"; fi
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
# The figure before a unit word on the line that matches; a run that failed (a
# display that did not start, say) leaves its figure out.
field() { grep "$1" | awk -v unit="$2" '{for (i = 2; i <= NF; ++i) if ($i == unit) print $(i-1)}' || true; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
for scene in 0 2; do
  ew=() ec=() mw=() fw=() fc=() pw=() pc=() name=""
  for ((r = 0; r < rounds; ++r)); do
    out=$(run "$peer" "$seconds" "$scene" 2>/dev/null || true)
    fw+=($(field 'z-fail' ms/frame <<<"$out")) fc+=($(field 'z-fail' ms <<<"$out"))
    pw+=($(field 'z-pass' ms/frame <<<"$out")) pc+=($(field 'z-pass' ms <<<"$out"))
    out=$(run "$engine" "$seconds" "$scene" 2>/dev/null || true)
    ew+=($(field 'still' ms/frame <<<"$out")) ec+=($(field 'still' ms <<<"$out"))
    mw+=($(field 'moving' ms/frame <<<"$out"))
    name=$(grep 'still' <<<"$out" | sed -E 's/^engine +//; s/ +[0-9.]+ ms\/frame.*//' || true)
    grep -E '^(adjacency|engine .*switching)' <<<"$out" || true
  done
  m() { printf '%s\n' "$@" | median; }
  printf '%s\n  engine %.2f ms/frame (%.2f ms cpu), light moving %.2f ms/frame\n' "$name" "$(m "${ew[@]}")" \
    "$(m "${ec[@]}")" "$(m "${mw[@]}")"
  printf '  peer z-fail %.2f ms/frame (%.2f ms cpu), z-pass %.2f ms/frame (%.2f ms cpu)\n' "$(m "${fw[@]}")" \
    "$(m "${fc[@]}")" "$(m "${pw[@]}")" "$(m "${pc[@]}")"
  printf '  ratio engine / z-fail: wall %s, cpu %s; engine / z-pass: wall %s, cpu %s\n' \
    "$(ratio "$(m "${ew[@]}")" "$(m "${fw[@]}")")" "$(ratio "$(m "${ec[@]}")" "$(m "${fc[@]}")")" \
    "$(ratio "$(m "${ew[@]}")" "$(m "${pw[@]}")")" "$(ratio "$(m "${ec[@]}")" "$(m "${pc[@]}")")"
  printf '  runs (wall): engine %s | moving %s | z-fail %s | z-pass %s\n' "${ew[*]}" "${mw[*]}" "${fw[*]}" "${pw[*]}"
done
