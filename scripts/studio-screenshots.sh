#!/usr/bin/env bash
# Writes a PNG of the studio in its main states (light palette, offscreen) into docs/images/.
# Run it again whenever the studio's look changes, and commit the images with the change.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Reuses the test build when there is one; the tool needs the test fakes (QUORVEL_TESTS=ON).
build=${QUORVEL_SCREENSHOT_BUILD:-$root/build-test}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON >/dev/null
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
cmake --build "$build" --parallel "${QUORVEL_JOBS:-4}" --target StudioScreenshots
QT_QPA_PLATFORM=offscreen "$build/bin/StudioScreenshots" "$root/docs/images"
