#!/usr/bin/env bash
# The offscreen surface against a window under Xvfb, in alternated rounds (medians
# of wall time and of the process's CPU time, llvmpipe's threads included):
#   start → first frame → exit   `valdrin --capture 1` of a scene with only the font
#   demo capture                 `valdrin --capture 60` of the demo scene (1200 × 800)
#   bench/headless.sh [build dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
rounds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty" "$work/demo"
cp "$build/Data/font.png" "$build/Data/font.fnt" "$work/empty/"
find "$build/Data" -maxdepth 1 -type f ! -name 'screen*' -exec cp {} "$work/demo/" \;

xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash -c '
  valdrin=$1 work=$2 rounds=$3
  one() {  # mode scene frames -> "wall cpu"
    rm -rf "$work/$2/capture"
    local display=()
    [[ $1 == headless ]] && display=(env -u DISPLAY)
    "${display[@]}" /usr/bin/time -f "%e %U %S" -o "$work/t" "$valdrin" --capture "$3" "$work/$2" 2>/dev/null >/dev/null
    awk "{ printf \"%.3f %.3f\n\", \$1, \$2 + \$3 }" "$work/t"
  }
  for i in $(seq "$rounds"); do
    for mode in headless window; do echo "start $mode $(one $mode empty 1)"; done
    for mode in window headless; do echo "start $mode $(one $mode empty 1)"; done
    for mode in headless window; do echo "demo $mode $(one $mode demo 60)"; done
    for mode in window headless; do echo "demo $mode $(one $mode demo 60)"; done
  done
' bench "$build/valdrin" "$work" "$rounds" >"$work/runs"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for what in start demo; do
  for mode in headless window; do
    wall=$(awk -v w="$what" -v m="$mode" '$1 == w && $2 == m { print $3 }' "$work/runs" | median)
    cpu=$(awk -v w="$what" -v m="$mode" '$1 == w && $2 == m { print $4 }' "$work/runs" | median)
    printf '%-5s %-8s wall %7.3f s   cpu %7.3f s   (median of %d)\n' "$what" "$mode" "$wall" "$cpu" $((rounds * 2))
    eval "${what}_${mode}_wall=$wall ${what}_${mode}_cpu=$cpu"
  done
  awk -v hw="$(eval echo \$${what}_headless_wall)" -v ww="$(eval echo \$${what}_window_wall)" \
      -v hc="$(eval echo \$${what}_headless_cpu)" -v wc="$(eval echo \$${what}_window_cpu)" -v w="$what" \
      'BEGIN { printf "%-5s headless / window: wall %.2f, cpu %.2f\n", w, hw / ww, hc / wc }'
done
echo "load: $(cut -d" " -f1-3 /proc/loadavg) on $(nproc) cores"
