#!/usr/bin/env bash
# Builds the Release build, prepares the demo workspace and starts the viewer
# on it. Extra arguments go to the viewer (for instance -l 127.0.0.1:7000).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANEX_TESTS=OFF
cmake --build "$build" --target vorlanex demo_workspace

workspace="$PWD/$build/demo-workspace"
exec "$build/src/app/vorlanex" -w "$workspace" -c "$workspace/vorlanex.ini" -d "$@"
