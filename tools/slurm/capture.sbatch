#!/usr/bin/env bash
# One task of a split capture: renders its own range of frames of
#   valdrin --capture FRAMES
# into DATA/capture/, headless. The ranges are consecutive and as even as can be,
# task 0 taking the first. tools/slurm/submit.sh submits it as an array job:
#   sbatch --array=0-(TASKS-1) capture.sbatch VALDRIN DATA FRAMES FPS SIZE
# Each task plays the frames before its range unseen on the same fixed clock, so its
# frames are the bytes a single `valdrin --capture FRAMES` writes for them.
#SBATCH --job-name=valdrin-capture
set -euo pipefail
if [[ $# -ne 5 || -z "${SLURM_ARRAY_TASK_ID:-}" ]]; then
  echo "usage: sbatch --array=0-N capture.sbatch VALDRIN DATA FRAMES FPS WxH" >&2
  exit 2
fi
valdrin=$1 data=$2 frames=$3 fps=$4 size=$5
task=$SLURM_ARRAY_TASK_ID
tasks=${SLURM_ARRAY_TASK_COUNT:-$((SLURM_ARRAY_TASK_MAX + 1))}
# Frames 1..FRAMES over the tasks: the first (FRAMES mod TASKS) tasks take one more.
base=$((frames / tasks)) extra=$((frames % tasks))
first=$((task * base + (task < extra ? task : extra) + 1))
count=$((base + (task < extra ? 1 : 0)))
last=$((first + count - 1))
if ((count == 0)); then
  echo "task $task of $tasks: no frames (only $frames in all)"
  exit 0
fi
echo "task $task of $tasks on $(hostname): frames $first to $last of $frames"
start=$(date +%s%N)
"$valdrin" --headless --size "$size" --capture "$last" --from "$first" --fps "$fps" "$data"
echo "task $task: frames $first to $last written in $((($(date +%s%N) - start) / 1000000)) ms"
