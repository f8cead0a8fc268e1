#!/usr/bin/env bash
# A capture split over a one-machine Slurm cluster against one process, in
# alternated rounds: frames per second from submission to the final step's end
# (scheduling included) against a single `valdrin --headless --capture N`.
#   bench/split_capture.sh [build dir] [frames] [tasks] [rounds]
# Needs tools/install-deps.sh --cluster.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
frames=${2:-60} tasks=${3:-2} rounds=${4:-3}
work=$(mktemp -d /tmp/valdrin-split-XXXXXX)
cleanup() {
  tools/slurm/local-cluster.sh stop "$work/cluster" || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/split" "$work/single"
for d in split single; do find "$build/Data" -maxdepth 1 -type f ! -name 'screen*' -exec cp {} "$work/$d/" \;; done
export SLURM_CONF
SLURM_CONF=$(tools/slurm/local-cluster.sh start "$work/cluster" "$(nproc)")
now() { date +%s%N; }

split_round() {
  rm -rf "$work/split/capture" "$work/split/capture-logs"
  local t0 final state
  t0=$(now)
  read -r _ final < <(tools/slurm/submit.sh --tasks "$tasks" --valdrin "$build/valdrin" "$work/split" "$frames")
  for _ in $(seq 6000); do
    state=$(scontrol show job "$final" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | head -1)
    [[ "$state" == COMPLETED || "$state" == FAILED || "$state" == CANCELLED ]] && break
    sleep 0.1
  done
  [[ "$state" == COMPLETED ]] || { echo "split capture ended as $state" >&2; exit 1; }
  echo "$(( ($(now) - t0) / 1000000 ))"
}
single_round() {
  rm -rf "$work/single/capture"
  local t0
  t0=$(now)
  "$build/valdrin" --headless --capture "$frames" "$work/single" 2>/dev/null
  echo "$(( ($(now) - t0) / 1000000 ))"
}
for i in $(seq "$rounds"); do
  if ((i % 2)); then s=$(single_round); p=$(split_round); else p=$(split_round); s=$(single_round); fi
  echo "round $i: one process $s ms, $tasks tasks $p ms"
  echo "$s" >>"$work/single.ms"
  echo "$p" >>"$work/split.ms"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
s=$(median "$work/single.ms") p=$(median "$work/split.ms")
awk -v s="$s" -v p="$p" -v n="$frames" -v t="$tasks" 'BEGIN {
  printf "capture of %d demo frames: one process %.2f frames/s, %d Slurm tasks %.2f frames/s (x%.2f)\n",
         n, n / (s / 1000), t, n / (p / 1000), s / p }'
echo "load: $(cut -d" " -f1-3 /proc/loadavg) on $(nproc) cores"
