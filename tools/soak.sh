#!/usr/bin/env bash
# Soak run (not part of CI): the engine plays a scene under Xvfb for a while, and the
# resident memory, open files and GL objects are sampled every few seconds. It fails
# when any of them grows after the first minute.
#   tools/soak.sh [MINUTES] [churn|demo]     defaults: 10 churn
# churn: tools/soak/churn.txt (every element kind made and deleted in a loop);
# demo:  the demo scene.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-10}
scene=${2:-churn}
interval=5
tools/install-deps.sh
build=${VALDRIN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target valdrin demo_data >/dev/null

data=$(mktemp -d /tmp/valdrin-soak-XXXXXX)
trap 'rm -rf "$data"' EXIT
cp -r "$build"/Data/. "$data"/
rm -f "$data"/screen*.png
case "$scene" in
  churn) cp tools/soak/churn.txt "$data/script.txt" ;;
  demo) ;;
  *) echo "usage: $0 [MINUTES] [churn|demo]" >&2; exit 2 ;;
esac

log="$data/soak.log"
samples="$data/samples.txt"
seconds=$((minutes * 60))
echo "soak: $scene scene for $minutes min, a sample every $interval s"
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash -c '
  "$1" --stats --monitor "$4" "$2" 2>"$3" & pid=$!
  end=$((SECONDS + $5))
  while ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null; do
    sleep "$4"
    rss=$(awk "/^VmRSS:/ {print \$2}" /proc/$pid/status 2>/dev/null || echo 0)
    fds=$(ls /proc/$pid/fd 2>/dev/null | wc -l)
    echo "$SECONDS $rss $fds" >>"$6"
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
' soak "$build/valdrin" "$data" "$log" "$interval" "$seconds" "$samples"

# Monitor lines: gl textures and lists, frame times; /proc samples: RSS and files.
python3 - "$samples" "$log" "$seconds" <<'PY'
import re, sys
samples, log, total = sys.argv[1], sys.argv[2], int(sys.argv[3])
proc = [tuple(map(int, l.split())) for l in open(samples) if l.strip()]
mon = []
for line in open(log):
    m = re.search(r"monitor: time ([\d.]+) s, frames (\d+), frame time median ([\d.]+) ms, 95th percentile ([\d.]+) ms, texture slots (\d+), gl textures (\d+), gl lists (\d+)", line)
    if m:
        mon.append((float(m[1]), int(m[5]), int(m[6]), int(m[7]), float(m[3]), float(m[4])))
stats = [l.strip() for l in open(log) if l.startswith("valdrin stats")]
if not proc or not mon:
    print("soak: no samples (did the engine start?)"); print(open(log).read()[-2000:]); sys.exit(1)
def at(rows, t):
    return min(rows, key=lambda r: abs(r[0] - t))
def median(rows, lo, hi, k):
    vals = sorted(r[k] for r in rows if lo <= r[0] <= hi)
    return vals[len(vals) // 2] if vals else None
def peak(rows, lo, hi, k):
    vals = [r[k] for r in rows if lo <= r[0] <= hi]
    return max(vals) if vals else None
print(f"{'':14}{'start':>10}{'1 minute':>10}{'end':>10}")
end_t = proc[-1][0]
print(f"{'RSS (KiB)':14}{proc[0][1]:>10}{at(proc, 60)[1]:>10}{proc[-1][1]:>10}")
print(f"{'open files':14}{proc[0][2]:>10}{at(proc, 60)[2]:>10}{proc[-1][2]:>10}")
for name, k in (("texture slots", 1), ("gl textures", 2), ("gl lists", 3)):
    print(f"{name:14}{mon[0][k]:>10}{at(mon, 60)[k]:>10}{mon[-1][k]:>10}")
print(f"frame time median {mon[-1][4]:.2f} ms, 95th percentile {mon[-1][5]:.2f} ms (last 5 s)")
for s in stats: print(s)
# After the first minute nothing may grow: the second half against the stretch from
# the first minute to the middle. The scene loops, so counts swing within a round and
# a 5 s sample may or may not catch a round's top: a count has grown only when both
# its peak and its median rose (a leak lifts both; one lucky sample lifts one).
fail = []
if end_t >= 120:
    mid = (60 + end_t) / 2
    base_rss = peak(proc, 60, mid, 1); last_rss = peak(proc, mid, end_t, 1)
    if last_rss > base_rss * 1.05 + 4096: fail.append(f"RSS grew from {base_rss} to {last_rss} KiB")
    if peak(proc, mid, end_t, 2) > peak(proc, 60, mid, 2): fail.append("open files grew")
    mt = mon[-1][0]
    mmid = (60 + mt) / 2
    for name, k in (("texture slots", 1), ("gl textures", 2), ("gl lists", 3)):
        if peak(mon, mmid, mt, k) > peak(mon, 60, mmid, k) and median(mon, mmid, mt, k) > median(mon, 60, mmid, k):
            fail.append(f"{name} grew")
else:
    print("soak: shorter than two minutes, growth not judged")
if fail:
    print("soak: FAILED: " + "; ".join(fail)); sys.exit(1)
print("soak: flat")
PY
