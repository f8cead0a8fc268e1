#!/usr/bin/env bash
# Builds the engine and plays the demo scene: in a window when there is a display,
# otherwise headless under Xvfb for a few seconds, saving a screenshot whose path
# is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${VALDRIN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target valdrin demo_data
data="$build/Data"
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$build/valdrin" "$data"
fi

seconds=${DEMO_SECONDS:-6}
count_shots() { find "$data" -maxdepth 1 -name 'screen*.png' | wc -l; }
before=$(count_shots)
xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash -c '
  "$1" "$2" & pid=$!
  sleep "$3"
  win=$(xdotool search --name "^Valdrin$" | head -1)
  if [[ -n "$win" ]]; then
    xdotool windowfocus --sync "$win" key g   # the screenshot key
    sleep 1
    xdotool windowfocus --sync "$win" key Escape
  fi
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' demo "$build/valdrin" "$data" "$seconds"
shot=$(ls -t "$data"/screen*.png 2>/dev/null | head -1 || true)
if [[ -z "$shot" || $(count_shots) -le $before ]]; then
  echo "demo: no screenshot was written" >&2
  exit 1
fi
echo "demo screenshot: $(realpath "$shot")"
