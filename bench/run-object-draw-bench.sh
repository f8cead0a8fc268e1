#!/usr/bin/env bash
# Object drawing: the engine beside the minimal GLFW program and, when it was built,
# beside Irrlicht 1.8, scene by scene, alternating the programs for ROUNDS rounds so
# all see the same machine load. Prints, per side, the median of its per-run
# medians of the wall time per frame and of the process CPU time per frame (every
# thread, llvmpipe's rasteriser included: steadier than the wall time on a busy
# machine), and the ratios engine / minimal and engine / Irrlicht of both.
# Usage: bench/run-object-draw-bench.sh [BUILD_DIR] [ROUNDS] [SECONDS]
# With BEFORE=<another bench_object_draw> (an earlier build of the engine) that one
# runs in the same rotation as the side "before", for before/after figures.
# SCENES="1 2" limits the run to those scenes.
set -euo pipefail
build=${1:-build-bench}
rounds=${2:-5}
seconds=${3:-2}
programs=(engine "$build/bench/bench_object_draw" minimal "$build/bench/bench_object_draw_minimal")
if [[ -n "${BEFORE:-}" ]]; then programs+=(before "$BEFORE"); fi
if [[ -x "$build/bench/bench_object_draw_irrlicht" ]]; then
  programs+=(irrlicht "$build/bench/bench_object_draw_irrlicht")
fi
run() {
  if [[ -n "${DISPLAY:-}" ]]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$@"; fi
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
# The number before a label in a result line ("12.3 ms/frame", "45.6 ms all-cpu").
field() { awk -v label="$1" '{for (i = 1; i <= NF; ++i) if ($i == label) print ($(i-1) == "ms") ? $(i-2) : $(i-1)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for scene in ${SCENES:-0 1 2}; do
  declare -A wall=() cpu=()
  name=""
  for ((r = 0; r < rounds; ++r)); do
    # A different side starts each round.
    for ((k = 0; k < ${#programs[@]} / 2; ++k)); do
      j=$(((k + r) % (${#programs[@]} / 2)))
      side=${programs[2 * j]}
      prefix=$side
      [[ $side == before ]] && prefix=engine
      line=$(run "${programs[2 * j + 1]}" "$seconds" "$scene" 2>/dev/null | grep "^$prefix ")
      wall[$side]+="$(field ms/frame <<<"$line") "
      cpu[$side]+="$(field all-cpu <<<"$line") "
      [[ $side == engine ]] && name=$(sed -E 's/^engine +//; s/ +[0-9.]+ ms\/frame.*//' <<<"$line")
    done
  done
  printf '%s\n' "$name"
  declare -A mw=() mc=()
  for ((k = 0; k < ${#programs[@]} / 2; ++k)); do
    side=${programs[2 * k]}
    mw[$side]=$(tr ' ' '\n' <<<"${wall[$side]}" | grep . | median)
    mc[$side]=$(tr ' ' '\n' <<<"${cpu[$side]}" | grep . | median)
    printf '  %-9s wall %8.2f ms  cpu %8.2f ms' "$side" "${mw[$side]}" "${mc[$side]}"
    if [[ $side != engine ]]; then
      printf '   engine/%s wall %s cpu %s' "$side" "$(ratio "${mw[engine]}" "${mw[$side]}")" \
        "$(ratio "${mc[engine]}" "${mc[$side]}")"
    fi
    printf '   (wall runs: %s)\n' "${wall[$side]% }"
  done
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
