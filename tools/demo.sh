#!/usr/bin/env bash
# Builds the engine and plays a demo scene: in a window when there is a display,
# otherwise headless, printing the path of a picture of it.
#   tools/demo.sh        the demo scene (build/Data); headless it renders offscreen
#                        and writes frame DEMO_FRAME (default 50, the frame of the
#                        demo's picture, examples/demo/picture.png) of a capture
#   tools/demo.sh bake   the lightmap example (build/Bake): without a display it is
#                        played under Xvfb, baked (key B) in a first run and loaded
#                        from its gfx file in a second
#   tools/demo.sh NAME   the example examples/NAME (build/Examples/NAME); headless,
#                        the frame of its picture, at 1200 x 800
set -euo pipefail
cd "$(dirname "$0")/.."
scene=${1:-demo}
case "$scene" in
  demo) target=demo_data; folder=Data ;;
  bake) target=bake_data; folder=Bake ;;
  */* | .*) echo "usage: tools/demo.sh [demo|bake|NAME of a folder in examples/]" >&2; exit 2 ;;
  *)
    if [[ ! -f "examples/$scene/script.txt" ]]; then
      echo "tools/demo.sh: no example '$scene'; the examples:" $(ls examples | grep -v CMakeLists) >&2
      exit 2
    fi
    target=example_$scene; folder=Examples/$scene ;;
esac
tools/install-deps.sh
build=${VALDRIN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target valdrin "$target"
data="$build/$folder"
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$build/valdrin" "$data"
fi

count_shots() { find "$data" -maxdepth 1 -name 'screen*.png' | wc -l; }
# Plays the scene under Xvfb: after $2 seconds presses key $1 (G takes a screenshot,
# B bakes and the script saves one), waits up to $3 seconds for the screenshot, quits.
play() {
  local before
  before=$(count_shots)
  xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" bash -c '
    "$1" "$2" & pid=$!
    sleep "$4"
    win=$(xdotool search --name "^Valdrin$" | head -1)
    if [[ -n "$win" ]]; then
      xdotool windowfocus --sync "$win" key "$3"
      for _ in $(seq $(( $5 * 10 ))); do
        (( $(find "$2" -maxdepth 1 -name "screen*.png" | wc -l) > $6 )) && break
        sleep 0.1
      done
      sleep 1
      # The title says what a bake is doing; the engine puts its name back after.
      win=$(xdotool search --name "^Valdrin$" | head -1)
      [[ -n "$win" ]] && xdotool windowfocus --sync "$win" key Escape
    fi
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  ' demo "$build/valdrin" "$data" "$1" "$2" "$3" "$before"
  if (( $(count_shots) <= before )); then
    echo "demo: no screenshot was written" >&2
    exit 1
  fi
  realpath "$(ls -t "$data"/screen*.png | head -1)"
}

if [[ "$scene" == bake ]]; then
  echo "baked: $(play b 2 120)"
  echo "loaded from room.gfx: $(play g 2 5)"
else
  # No key is needed: a capture on the fixed clock writes just that frame, the same
  # picture on every machine. An example's frame is its picture's
  # (examples/CMakeLists.txt).
  frame=${DEMO_FRAME:-$(sed -n "s|^ *{\"$scene\", [^,]*, [^,]*, \([0-9]*\),.*|\1|p" \
    "$build/generated/example_table.inc")}
  frame=${frame:-50}
  "$build/valdrin" --headless --capture "$frame" --from "$frame" "$data"
  echo "$scene frame: $(realpath "$(printf '%s/capture/frame%04d.png' "$data" "$frame")")"
fi
