#!/usr/bin/env bash
# Builds the Debian package of valdrin (program, font, demo scene, manual) with
# CPack and prints its path. Install it with `sudo apt install ./valdrin_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --package
build=${VALDRIN_BUILD_DIR:-build-package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVALDRIN_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/valdrin_*.deb | head -1)
echo "package: $(realpath "$deb")"
