#!/usr/bin/env bash
# Makes the example pictures anew: plays each example as its picture test does and
# copies the result over examples/NAME/picture.png, the picture the test compares
# with and the one the gallery, the tutorial and the README show. The tests never
# do this themselves: run it when a change of the pictures is meant, look at them
# (git diff shows which changed) and commit them with the change.
#   tools/update-pictures.sh            every example
#   tools/update-pictures.sh NAME...    those examples (folder names under examples/)
# VALDRIN_BUILD_DIR names the build folder (default build); it must be an ordinary
# build, not the stress build, whose small tables skip most scenes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VALDRIN_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if grep -q '^VALDRIN_STRESS:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "update-pictures: $build is a stress build; use an ordinary one (VALDRIN_BUILD_DIR)" >&2
  exit 2
fi
cmake --build "$build" -j 4 --target valdrin e2e_tests examples_data

# The examples the build knows, one a line (examples/CMakeLists.txt).
known=$(sed -n 's/^ *{"\([^"]*\)".*/\1/p' "$build/generated/example_table.inc")
names=("$@")
if ((${#names[@]} == 0)); then
  mapfile -t names <<<"$known"
fi
for n in "${names[@]}"; do
  if ! grep -qx "$n" <<<"$known"; then
    echo "update-pictures: no example '$n'; the examples are:" $known >&2
    exit 2
  fi
  rm -f "$build/pictures/$n.png" "$build/pictures/$n.diff.png"
done

# The picture tests write the results; that they fail against the old pictures is
# expected here, so their verdict is not ours. Four at a time.
printf '%s\n' "${names[@]}" | tr - _ |
  xargs -P 4 -I{} "$build/tests/e2e_tests" --gtest_filter="Scenes/Examples.PictureMatchesTheReference/{}" \
    >"$build/pictures-update.log" 2>&1 || true

status=0
for n in "${names[@]}"; do
  result="$build/pictures/$n.png" reference="examples/$n/picture.png"
  if [[ ! -f "$result" ]]; then
    echo "$n: no picture was made (see $build/pictures-update.log)" >&2
    status=1
  elif cmp -s "$result" "$reference"; then
    echo "$n: unchanged"
  else
    cp "$result" "$reference"
    echo "$n: $reference renewed ($(stat -c %s "$reference") bytes)"
  fi
done
exit $status
