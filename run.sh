#!/usr/bin/env bash
# Builds the Release build, prepares the demo workspace and starts the viewer
# on it. Extra arguments go to the viewer (for instance -l 127.0.0.1:7000, or
# -v debug for every log line). The viewer logs warnings and errors only.
# Without a display the viewer runs on a virtual one until it has drawn its
# first frame (at most VORLANEX_SCREENSHOT_DELAY seconds, 120 by default), a
# screenshot of its window is saved, and the script stops. Arguments the
# viewer reads as a request for its help (-h or --help, also among short flags
# as in -dh, before a -- that ends the options, not taken as the value of an
# option as in -v -h, and with no option it refuses) only print its help,
# without a virtual display, and its status is the script's; any other form,
# -- -h and -v -h among them, runs on the virtual display.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANEX_TESTS=OFF
cmake --build "$build" --target vorlanex demo_workspace

workspace="$PWD/$build/demo-workspace"
viewer=("$build/src/app/vorlanex" -w "$workspace" -c "$workspace/vorlanex.ini" -d -v warn "$@")

if [ -n "${DISPLAY:-}" ]; then
  exec "${viewer[@]}"
fi

shot="$PWD/$build/vorlanex-screenshot.png"
exec scripts/headless-screenshot "$shot" "${VORLANEX_SCREENSHOT_DELAY:-120}" "${viewer[@]}"
