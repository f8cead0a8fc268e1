#!/usr/bin/env bash
# The last step of a split capture, run once every task has ended well: checks that
# each of the frames 1..FRAMES is in DATA/capture/, is a PNG and was written by this
# capture (after STAMP, a file touched when it was submitted), then, when ffmpeg is
# installed, encodes them as DATA/capture/capture.mp4 at FPS frames a second.
#   sbatch --dependency=afterok:ARRAY_JOB finish.sbatch DATA FRAMES FPS STAMP
#SBATCH --job-name=valdrin-capture-finish
set -euo pipefail
if [[ $# -ne 4 ]]; then
  echo "usage: sbatch finish.sbatch DATA FRAMES FPS STAMP" >&2
  exit 2
fi
data=$1 frames=$2 fps=$3 stamp=$4
folder="$data/capture"
missing=0
for ((k = 1; k <= frames; k++)); do
  f=$(printf '%s/frame%04d.png' "$folder" "$k")
  why=""
  if [[ ! -f "$f" ]]; then
    why="missing"
  elif [[ "$(head -c 8 "$f" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]]; then
    why="not a PNG"
  elif [[ ! "$f" -nt "$stamp" ]]; then
    why="left from an earlier capture"
  fi
  if [[ -n "$why" ]]; then
    ((missing < 10)) && echo "$(basename "$f"): $why" >&2
    missing=$((missing + 1))
  fi
done
if ((missing > 0)); then
  echo "capture incomplete: $missing of $frames frames are not there" >&2
  exit 1
fi
echo "all $frames frames are there"
if ! command -v ffmpeg >/dev/null; then
  echo "ffmpeg is not installed: no video encoded"
  exit 0
fi
video="$folder/capture.mp4"
# H.264 wants even sides: an odd one gets a black line of padding.
ffmpeg -hide_banner -loglevel error -y -framerate "$fps" -start_number 1 -i "$folder/frame%04d.png" \
  -frames:v "$frames" -vf "pad=ceil(iw/2)*2:ceil(ih/2)*2" -c:v libx264 -pix_fmt yuv420p -crf 18 "$video"
echo "video: $video"
