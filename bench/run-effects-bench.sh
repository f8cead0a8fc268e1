#!/usr/bin/env bash
# Effects beside their peers: particles, skybox and water (scenes 0–2) of the engine
# beside Irrlicht 1.8, and the screen passes (scenes 3–7) beside the floor program,
# alternating the programs for ROUNDS rounds so all see the same machine load.
# Prints per side the median of the per-run medians of the wall time and of the
# process CPU time per frame (every thread), and the ratios engine / peer; for the
# screen passes also the cost each adds to the tori alone (each run paired with a run
# of the tori alone by the same program right after it), and its ratio.
# With INSTRUCTIONS=N each program also runs N and 3N frames under callgrind once
# per scene, and the instructions per frame (every thread) between the two are printed.
# Usage: bench/run-effects-bench.sh [BUILD_DIR] [ROUNDS] [SECONDS]
# BEFORE=<an earlier bench_effects_peer> adds that build as the side "before";
# SCENES="0 1" limits the scenes.
set -euo pipefail
build=${1:-build-bench}
rounds=${2:-5}
seconds=${3:-2}
engine=$build/bench/bench_effects_peer
peer=$build/bench/bench_effects_irrlicht
floor=$build/bench/bench_screen_passes_floor
run() {
  if [[ -n "${DISPLAY:-}" ]]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$@"; fi
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
field() { awk -v label="$1" '{for (i = 1; i <= NF; ++i) if ($i == label) print ($(i-1) == "ms") ? $(i-2) : $(i-1)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b == 0) ? 0 : a / b}'; }
# Instructions per frame (every thread): the "measured frames" dump of a run of N
# frames and of one of 3N, and the difference over the 2N frames between them. The
# dump alone is not the measured frames' cost: the client request zeroes only the
# calling thread's counters, so llvmpipe's rasteriser threads bring their warm-up
# frames into it (two frames of the engine's particles, one of the peer's, whose
# first frame draws none); the difference of the two runs leaves that out.
dumped() {
  local out n=$1 prog=$2 scene=$3
  out=$(mktemp -d)
  run valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" "$prog" "-$n" "$scene" >/dev/null 2>&1 || true
  local dump
  dump=$(grep -l "measured frames" "$out"/cg.* | head -1)
  awk '/^(summary|totals):/ {print $2; exit}' "$dump"
  rm -rf "$out"
}
instructions() {
  local n=$1 prog=$2 scene=$3 few many
  few=$(dumped "$n" "$prog" "$scene")
  many=$(dumped $((3 * n)) "$prog" "$scene")
  awk -v a="$few" -v b="$many" -v n="$n" 'BEGIN {print (b - a) / (2 * n) / 1e6}'
}
declare -A mw=() mc=() aw=() ac=()
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for scene in ${SCENES:-0 1 2 3 4 5 6 7}; do
  if ((scene < 3)); then
    programs=(engine "$engine" irrlicht "$peer")
  else
    programs=(engine "$engine" floor "$floor")
  fi
  if [[ -n "${BEFORE:-}" ]]; then programs+=(before "$BEFORE"); fi
  declare -A wall=() cpu=() addw=() addc=()
  name=""
  for ((r = 0; r < rounds; ++r)); do
    for ((k = 0; k < ${#programs[@]} / 2; ++k)); do
      j=$(((k + r) % (${#programs[@]} / 2)))
      side=${programs[2 * j]}
      prefix=$side
      [[ $side == before ]] && prefix=engine
      line=$(run "${programs[2 * j + 1]}" "$seconds" "$scene" 2>/dev/null | grep "^$prefix ")
      w=$(field ms/frame <<<"$line")
      c=$(field all-cpu <<<"$line")
      wall[$side]+="$w "
      cpu[$side]+="$c "
      [[ $side == engine ]] && name=$(sed -E 's/^engine +//; s/ +[0-9.]+ ms\/frame.*//' <<<"$line")
      if ((scene > 3)); then
        # What the pass adds: against the tori alone run right after by the same
        # program, so both see the same load.
        base=$(run "${programs[2 * j + 1]}" "$seconds" 3 2>/dev/null | grep "^$prefix ")
        addw[$side]+="$(awk -v a="$w" -v b="$(field ms/frame <<<"$base")" 'BEGIN {print a - b}') "
        addc[$side]+="$(awk -v a="$c" -v b="$(field all-cpu <<<"$base")" 'BEGIN {print a - b}') "
      fi
    done
  done
  printf '%s: %s\n' "$scene" "$name"
  for ((k = 0; k < ${#programs[@]} / 2; ++k)); do
    side=${programs[2 * k]}
    mw[$side.$scene]=$(tr ' ' '\n' <<<"${wall[$side]}" | grep . | median)
    mc[$side.$scene]=$(tr ' ' '\n' <<<"${cpu[$side]}" | grep . | median)
    printf '  %-9s wall %8.2f ms  cpu %8.2f ms' "$side" "${mw[$side.$scene]}" "${mc[$side.$scene]}"
    if [[ $side != engine ]]; then
      printf '   engine/%s wall %s cpu %s' "$side" "$(ratio "${mw[engine.$scene]}" "${mw[$side.$scene]}")" \
        "$(ratio "${mc[engine.$scene]}" "${mc[$side.$scene]}")"
    fi
    if ((scene > 3)); then
      aw[$side]=$(tr ' ' '\n' <<<"${addw[$side]}" | grep . | median)
      ac[$side]=$(tr ' ' '\n' <<<"${addc[$side]}" | grep . | median)
      printf '   added wall %+.2f cpu %+.2f' "${aw[$side]}" "${ac[$side]}"
    fi
    printf '   (wall runs: %s)\n' "${wall[$side]% }"
  done
  if [[ -n "${INSTRUCTIONS:-}" ]]; then
    for ((k = 0; k < ${#programs[@]} / 2; ++k)); do
      side=${programs[2 * k]}
      printf '  %-9s %.1f M instructions a frame\n' "$side" \
        "$(instructions "$INSTRUCTIONS" "${programs[2 * k + 1]}" "$scene")"
    done
  fi
  if ((scene > 3)); then
    printf '  added engine / floor: wall %s cpu %s\n' "$(ratio "${aw[engine]}" "${aw[floor]}")" \
      "$(ratio "${ac[engine]}" "${ac[floor]}")"
  fi
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
