#!/usr/bin/env bash
# Draws every lion state and gauge reading with the real lion view, offscreen, into
# docs/images/ (shown by docs/lion.md). Run it again whenever the drawing changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_IMAGES_BUILD:-$root/build-images}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel 4 --target LionImages
QT_QPA_PLATFORM=offscreen "$build/bin/LionImages" "$root/docs/images"
