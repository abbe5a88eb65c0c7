#!/usr/bin/env bash
# Builds one of ToneUI's screenshot tools and lets it write its PNGs (light palette, offscreen)
# into docs/images/. Usage: write-screenshots.sh <ToolTarget>
set -euo pipefail
tool=${1:?usage: write-screenshots.sh <ToolTarget>}
root=$(cd "$(dirname "$0")/.." && pwd)
# Reuses the test build when there is one; the tools need the test fakes (QUORVEL_TESTS=ON).
build=${QUORVEL_SCREENSHOT_BUILD:-$root/build-test}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON >/dev/null
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
cmake --build "$build" --parallel "${QUORVEL_JOBS:-4}" --target "$tool"
QT_QPA_PLATFORM=offscreen "$build/bin/$tool" "$root/docs/images"
