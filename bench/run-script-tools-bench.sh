#!/usr/bin/env bash
# The authoring tools' speed: `valdrin --check` on a 100,000-line script beside the
# demo's data folder, and `valdrin --capture` frames a second on the demo scene.
#   bench/run-script-tools-bench.sh [BUILD] [RUNS]     defaults: build 5
#   BEFORE=<an earlier valdrin> bench/run-script-tools-bench.sh ...
# With BEFORE the checks alternate the two programs run by run (the earlier one
# first in odd rounds) and print the medians of wall and process CPU time and the
# ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
cmake --build "$build" --target valdrin demo_data >/dev/null
data=$(mktemp -d /tmp/valdrin-tools-bench-XXXXXX)
trap 'rm -rf "$data"' EXIT
cp -r "$build"/Data/. "$data"/
rm -f "$data"/screen*.png

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }

# 100,000 lines: loads of every mesh and image of the demo, object commands and
# arithmetic, as a long scene script would hold.
big="$data/big"
mkdir -p "$big"
cp -r "$data"/. "$big"/ 2>/dev/null || true
python3 - "$big/script.txt" <<'PY'
import sys
names = ["crate", "torus", "ground", "glass", "checker", "planks", "stripes"]
with open(sys.argv[1], "w") as f:
    for i in range(25000):
        n = names[i % len(names)]
        f.write(f'o{i % 97} = load("{n}");\n')
        f.write(f'object o{i % 97} position({i % 50}, {i % 7} * 2, 100 + {i % 13});\n')
        f.write(f'x = x + {i} * 0.5 - y;\n')
        f.write(f'if (x > {i}) {{ y = y + 1; }}\n')
PY
echo "check: $(wc -l <"$big/script.txt") lines"
if [ -n "${BEFORE:-}" ]; then
  # "wall cpu" of one check (cpu: user + system of the process).
  timed() { /usr/bin/time -f '%e %U %S' "$@" 2>&1 >/dev/null | tail -1 | awk '{print $1, $2 + $3}'; }
  : >"$data/before" && : >"$data/after"
  for r in $(seq "$runs"); do
    if [ $((r % 2)) -eq 1 ]; then
      timed "$BEFORE" --check "$big" >>"$data/before"; timed "$build/valdrin" --check "$big" >>"$data/after"
    else
      timed "$build/valdrin" --check "$big" >>"$data/after"; timed "$BEFORE" --check "$big" >>"$data/before"
    fi
  done
  bw=$(cut -d' ' -f1 "$data/before" | median); bc_=$(cut -d' ' -f2 "$data/before" | median)
  aw=$(cut -d' ' -f1 "$data/after" | median); ac=$(cut -d' ' -f2 "$data/after" | median)
  printf 'valdrin --check, 100,000 lines, medians of %d alternated runs:\n' "$runs"
  printf '  before: wall %.3f s, cpu %.3f s\n  after:  wall %.3f s, cpu %.3f s\n' "$bw" "$bc_" "$aw" "$ac"
  printf '  after / before: wall %.2f, cpu %.2f\n' "$(echo "$aw / $bw" | bc -l)" "$(echo "$ac / $bc_" | bc -l)"
else
  checks=$(for _ in $(seq "$runs"); do seconds "$build/valdrin" --check "$big"; done | median)
  printf 'valdrin --check, 100,000 lines: median %.3f s over %d runs\n' "$checks" "$runs"
fi

frames=60
caps=$(for _ in $(seq "$runs"); do
  seconds xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/valdrin" --capture "$frames" "$data"
done | median)
printf 'valdrin --capture %d on the demo scene: median %.2f s, %.1f frames a second (start-up and PNG writing included)\n' \
  "$frames" "$caps" "$(echo "$frames / $caps" | bc -l)"
