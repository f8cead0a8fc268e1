#!/usr/bin/env bash
# The inspector's cost on the demo scene, in two parts.
# Closed: the real valdrin plays the demo scene headless (1200 x 800) for SECONDS,
# alternated round by round with BEFORE, a valdrin built without the inspector: the
# median frame time `--stats` prints (last 5 s) and the processor time of the whole
# process (every thread, llvmpipe's included) per frame drawn, and the ratios
# valdrin / before of both.
# Open: bench_inspector, the inspector closed and open on each panel, alternated in
# one process, with the inspector's own render-thread time per frame (what its Frame
# panel shows for it), steadier than the difference of whole frames.
# With INSTRUCTIONS=N, bench_inspector also runs each configuration alone for N frames
# under callgrind (valgrind, tools/install-deps.sh --bench), the configurations side
# by side, and the instructions per frame of every thread are printed.
# Usage: BEFORE=<valdrin without the inspector> bench/run-inspector-bench.sh [build-dir] [rounds] [seconds]
# DATA=<folder> plays another scene (default: the build's Data, else build/Data);
# OPEN=0 leaves out the open half.
set -euo pipefail
build=${1:-build-bench}
rounds=${2:-7}
seconds=${3:-10}
data=${DATA:-$build/Data}
[[ -d $data ]] || data=build/Data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/demo"
find "$data" -maxdepth 1 -type f ! -name 'screen*' -exec cp {} "$work/demo/" \;

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
# One run: "frame-ms cpu-ms-per-frame".
one() {
  /usr/bin/time -f "%U %S" -o "$work/t" timeout -s INT "$seconds" "$1" --headless --stats "$work/demo" \
    >/dev/null 2>"$work/err" || true
  local frames ms
  frames=$(sed -nE 's/.*valdrin stats: frames ([0-9]+),.*/\1/p' "$work/err")
  ms=$(sed -nE 's/.*frame time median ([0-9.]+) ms.*/\1/p' "$work/err")
  # time's last line (a first one says that timeout ended the run).
  awk -v f="$frames" -v m="$ms" 'END { printf "%s %.3f\n", m, ($1 + $2) * 1000 / f }' "$work/t"
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
if [[ -n "${BEFORE:-}" ]]; then
  sides=(valdrin "$build/valdrin" before "$BEFORE")
  : >"$work/runs"
  for ((r = 0; r < rounds; ++r)); do
    for ((k = 0; k < 2; ++k)); do
      j=$(((k + r) % 2))   # a different side starts each round
      echo "${sides[2 * j]} $(one "${sides[2 * j + 1]}")" >>"$work/runs"
    done
  done
  awk '{ printf "  run %-8s frame %7.2f ms   processor %7.2f ms\n", $1, $2, $3 }' "$work/runs"
  for side in valdrin before; do
    wall=$(awk -v s=$side '$1 == s { print $2 }' "$work/runs" | median)
    cpu=$(awk -v s=$side '$1 == s { print $3 }' "$work/runs" | median)
    printf '%-8s frame %7.2f ms   processor %7.2f ms a frame   (median of %d runs of %s s)\n' \
      "$side" "$wall" "$cpu" "$rounds" "$seconds"
    eval "${side}_wall=$wall ${side}_cpu=$cpu"
  done
  awk -v a="$valdrin_wall" -v b="$before_wall" -v c="$valdrin_cpu" -v d="$before_cpu" \
    'BEGIN { printf "inspector closed / before: frame %.3f, processor %.3f\n", a / b, c / d }'
fi
[[ ${OPEN:-1} == 0 ]] || "$build/bench/bench_inspector" "$work/demo" 2 "$rounds" 2>/dev/null
if [[ -n "${INSTRUCTIONS:-}" ]]; then
  names=("closed" "open: Scene" "open: Frame" "open: Textures" "open: Script")
  for k in 0 1 2 3 4; do
    mkdir -p "$work/cg$k"
    valgrind --tool=callgrind --callgrind-out-file="$work/cg$k/cg.%p" \
      "$build/bench/bench_inspector" "$work/demo" "-$INSTRUCTIONS" 1 "$k" >/dev/null 2>&1 &
  done
  wait
  for k in 0 1 2 3 4; do
    dump=$(grep -l "measured frames" "$work/cg$k"/cg.* | head -1)
    awk -v n="$INSTRUCTIONS" -v name="${names[k]}" \
      '/^(summary|totals):/ { printf "%-16s %10.1f M instructions a frame (every thread)\n", name, $2 / n / 1e6; exit }' "$dump"
  done
fi
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
