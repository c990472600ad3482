#!/usr/bin/env bash
# Builds the Release build, prepares the demo workspace and starts the viewer
# on it. Extra arguments go to the viewer (for instance -l 127.0.0.1:7000, or
# -v debug for every log line). The viewer logs warnings and errors only.
# Without a display the viewer runs on a virtual one for a few seconds, a
# screenshot of it is saved, and the script stops.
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
seconds="${VORLANEX_SCREENSHOT_DELAY:-10}"
echo "No display: running the viewer on a virtual display for ${seconds} s"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
  shot="$1"; seconds="$2"; shift 2
  "$@" &
  viewer=$!
  sleep "$seconds"
  status=0
  if kill -0 "$viewer" 2>/dev/null; then
    import -window root "$shot"
    kill "$viewer"
  else
    status=1
  fi
  wait "$viewer" || true
  exit $status
' screenshot "$shot" "$seconds" "${viewer[@]}" || { echo "The viewer stopped before the screenshot" >&2; exit 1; }
echo "Screenshot of the viewer saved to $shot"
