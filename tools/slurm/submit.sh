#!/usr/bin/env bash
# Splits a capture of a data folder over a Slurm array job and adds the final step
# that checks the frames and encodes the video (when ffmpeg is installed).
#   tools/slurm/submit.sh [--tasks T] [--fps F] [--size WxH] [--valdrin PATH] DATA FRAMES [-- SBATCH OPTIONS]
# DATA must be on a file system every node sees; the frames land in DATA/capture/,
# the tasks' logs in DATA/capture-logs/. Prints the two job ids (array, final step).
# Options after -- go to both sbatch calls (a partition, an account, time limits).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tasks=4 fps=30 size=1200x800 valdrin=$(command -v valdrin || true)
usage() {
  echo "usage: $0 [--tasks T] [--fps F] [--size WxH] [--valdrin PATH] DATA FRAMES [-- SBATCH OPTIONS]" >&2
  exit 2
}
args=()
while (($#)); do
  case "$1" in
    --tasks) tasks=${2:-}; shift 2 || usage ;;
    --fps) fps=${2:-}; shift 2 || usage ;;
    --size) size=${2:-}; shift 2 || usage ;;
    --valdrin) valdrin=${2:-}; shift 2 || usage ;;
    --) shift; break ;;
    -*) usage ;;
    *) args+=("$1"); shift ;;
  esac
done
((${#args[@]} == 2)) || usage
data=$(realpath "${args[0]}") frames=${args[1]}
[[ "$tasks" =~ ^[1-9][0-9]*$ && "$frames" =~ ^[1-9][0-9]*$ ]] || usage
[[ -d "$data" ]] || { echo "$0: data folder $data not found" >&2; exit 2; }
[[ -n "$valdrin" && -x "$valdrin" ]] || { echo "$0: no valdrin program (give --valdrin PATH)" >&2; exit 2; }
valdrin=$(realpath "$valdrin")
# The engine checks the rest (frames, rate and size) before rendering anything.
"$valdrin" --headless --size "$size" --capture "$frames" --fps "$fps" --from "$frames" --help >/dev/null
((tasks > frames)) && tasks=$frames
logs="$data/capture-logs"
mkdir -p "$logs" "$data/capture"
stamp="$logs/submitted"
touch "$stamp"
array=$(sbatch --parsable --array=0-$((tasks - 1)) --output="$logs/task-%A_%a.out" "$@" \
  "$here/capture.sbatch" "$valdrin" "$data" "$frames" "$fps" "$size")
array=${array%%;*}
final=$(sbatch --parsable --dependency=afterok:"$array" --kill-on-invalid-dep=yes --output="$logs/finish-%j.out" "$@" \
  "$here/finish.sbatch" "$data" "$frames" "$fps" "$stamp")
final=${final%%;*}
echo "$array $final"
