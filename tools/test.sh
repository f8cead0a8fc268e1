#!/usr/bin/env bash
# Builds the engine and runs every test: unit, GL (a real context under Xvfb when
# there is no display) and end-to-end (the real program on temporary data folders).
# Extra arguments go to ctest (for example -R Shell).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${VALDRIN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VALDRIN_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
run=(ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)" "$@")
if [[ -n "${DISPLAY:-}" ]]; then
  exec "${run[@]}"
else
  exec xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "${run[@]}"
fi
