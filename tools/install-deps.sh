#!/usr/bin/env bash
# Installs the Debian packages the engine builds, tests and runs with.
# Only missing packages are installed; running it again changes nothing.
#   tools/install-deps.sh           build + test dependencies
#   tools/install-deps.sh --bench   also the tools the benchmarks compare against
#   tools/install-deps.sh --fuzz    also clang's libFuzzer runtime
#   tools/install-deps.sh --package the tools CPack needs for the Debian package
#   tools/install-deps.sh --cluster a one-machine Slurm cluster (tools/slurm/, the CI stage)
#   tools/install-deps.sh --video   ffmpeg, to encode a capture's frames as a video
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libfreeimage-dev libdraco-dev
  libgl1-mesa-dev libgl1-mesa-dri libglu1-mesa-dev
  libegl-dev libegl-mesa0
  libglfw3-dev
  libimgui-dev libstb-dev
  flex bison
  nlohmann-json3-dev
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth xdotool
  neovim
  libfreetype-dev fonts-dejavu-core
)
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(lua5.4 libassimp-dev assimp-testmodels libirrlicht-dev time valgrind) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --package) packages+=(dpkg-dev file) ;;
    --cluster) packages+=(slurm-wlm munge python3) ;;
    --video) packages+=(ffmpeg) ;;
    *) echo "usage: $0 [--bench] [--fuzz] [--package] [--cluster] [--video]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
