#!/usr/bin/env bash
# Time from program start to the first swapped frame, under Xvfb, median of runs.
#   bench/startup.sh [build dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-9}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
cp "$build/Data/font.png" "$build/Data/font.fnt" "$data/"
echo "sleep 300; scene stop;" > "$data/script.txt"
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash -c '
  for i in $(seq "$2"); do "$1" --stats "$3" 2>&1 >/dev/null | sed -n "s/.*first frame \([0-9.]*\) ms.*/\1/p"; done
' startup "$build/valdrin" "$runs" "$data" | sort -n | awk '
  { v[NR] = $1 } END { printf "first swapped frame after start: median %.1f ms over %d runs (min %.1f, max %.1f)\n", v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
