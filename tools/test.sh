#!/usr/bin/env bash
# Builds the engine and runs every test: unit, GL (a real context, offscreen) and
# end-to-end (the real program on temporary data folders, offscreen). No display is
# needed: the tests that send real keys and mouse events start Xvfb servers of their
# own. Extra arguments go to ctest (for example -R Shell).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${VALDRIN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VALDRIN_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
exec ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)" "$@"
