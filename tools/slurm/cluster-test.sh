#!/usr/bin/env bash
# CI stage: a split capture on a real scheduler. Starts a one-machine Slurm cluster
# (tools/slurm/local-cluster.sh), submits the demo scene's capture split over 4
# array tasks with tools/slurm/submit.sh, waits for the final step and checks that
# every frame is byte for byte what one process writes; then that the final step
# refuses a capture with a frame missing. Skipped, saying so, when slurm-wlm and
# munge cannot be installed. Stops every daemon it started, whatever happens.
#   tools/slurm/cluster-test.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-${VALDRIN_BUILD_DIR:-build}}
frames=12 tasks=4 size=320x240 fps=10

# The daemons run as root (SlurmUser=root); elsewhere the stage cannot run.
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIPPED: split capture on a one-machine Slurm cluster: the cluster's daemons need root"
  exit 0
fi
if ! deps=$(tools/install-deps.sh --cluster 2>&1); then
  echo "SKIPPED: split capture on a one-machine Slurm cluster: slurm-wlm and munge cannot be installed here"
  echo "$deps" | tail -3
  exit 0
fi
cmake --build "$build" --target valdrin demo_data >/dev/null
work=$(mktemp -d /tmp/valdrin-cluster-XXXXXX)
cleanup() {
  tools/slurm/local-cluster.sh stop "$work/cluster" || true
  rm -rf "$work"
}
trap cleanup EXIT

scene() {
  mkdir -p "$1"
  find "$build/Data" -maxdepth 1 -type f ! -name 'screen*' -exec cp {} "$1/" \;
}
scene "$work/split"
scene "$work/single"

export SLURM_CONF
# A machine whose daemons cannot start (no munge socket, no node) cannot hold the
# test; that says nothing of the batch scripts, so it is a skip, said loudly.
if ! SLURM_CONF=$(tools/slurm/local-cluster.sh start "$work/cluster" 2); then
  echo "SKIPPED: split capture on a one-machine Slurm cluster: the cluster did not come up on this machine"
  exit 0
fi
read -r array final < <(tools/slurm/submit.sh --tasks "$tasks" --size "$size" --fps "$fps" \
  --valdrin "$build/valdrin" "$work/split" "$frames")
echo "submitted: array job $array ($tasks tasks), final step $final"

state=""
for _ in $(seq 600); do
  state=$(scontrol show job "$final" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | head -1)
  case "$state" in
    COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY | BOOT_FAIL | DEADLINE) break ;;
  esac
  sleep 0.5
done
if [[ "$state" != COMPLETED ]]; then
  echo "FAILED: the final step ended as '${state:-unknown}'" >&2
  tail -n 20 "$work/split/capture-logs/"*.out >&2 || true
  exit 1
fi
cat "$work/split/capture-logs/"finish-*.out
grep -h 'written in' "$work/split/capture-logs/"task-*.out

"$build/valdrin" --headless --size "$size" --capture "$frames" --fps "$fps" "$work/single" 2>/dev/null
for ((k = 1; k <= frames; k++)); do
  f=$(printf 'frame%04d.png' "$k")
  if ! cmp -s "$work/split/capture/$f" "$work/single/capture/$f"; then
    echo "FAILED: $f of the split capture differs from the single process's" >&2
    exit 1
  fi
done
echo "the $frames frames of the split capture are byte for byte the single process's"

# The final step notices a frame that is not there.
rm "$work/split/capture/frame0005.png"
if out=$(bash tools/slurm/finish.sbatch "$work/split" "$frames" "$fps" "$work/split/capture-logs/submitted" 2>&1); then
  echo "FAILED: the final step passed a capture without frame 5" >&2
  exit 1
fi
grep -q 'frame0005.png: missing' <<<"$out" || { echo "FAILED: unexpected final-step output: $out" >&2; exit 1; }
echo "the final step refuses a capture with a frame missing"
