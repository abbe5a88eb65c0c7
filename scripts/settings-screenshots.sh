#!/usr/bin/env bash
# Writes a PNG of every settings section (light palette, offscreen) into docs/images/.
# Run it again whenever a pane changes, and commit the images with the change.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_SCREENSHOT_BUILD:-$root/build-screenshots}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON >/dev/null
cmake --build "$build" --parallel "${QUORVEL_JOBS:-4}" --target SettingsScreenshots
QT_QPA_PLATFORM=offscreen "$build/bin/SettingsScreenshots" "$root/docs/images"
