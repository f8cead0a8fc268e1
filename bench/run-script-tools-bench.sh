#!/usr/bin/env bash
# The authoring tools' speed: `valdrin --check` on a 100,000-line script beside the
# demo's data folder, and `valdrin --capture` frames a second on the demo scene.
#   bench/run-script-tools-bench.sh [BUILD] [RUNS]     defaults: build 5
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
checks=$(for _ in $(seq "$runs"); do seconds "$build/valdrin" --check "$big"; done | median)
printf 'valdrin --check, 100,000 lines: median %.3f s over %d runs\n' "$checks" "$runs"

frames=60
caps=$(for _ in $(seq "$runs"); do
  seconds xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/valdrin" --capture "$frames" "$data"
done | median)
printf 'valdrin --capture %d on the demo scene: median %.2f s, %.1f frames a second (start-up and PNG writing included)\n' \
  "$frames" "$caps" "$(echo "$frames / $caps" | bc -l)"
