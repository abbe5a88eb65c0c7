#!/usr/bin/env bash
# Installs the packages, builds a release build when the sources are newer than it, and starts
# Quorvel from the build tree. Quorvel needs an X11 session (Xorg or XWayland's DISPLAY).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_RUN_BUILD:-$root/build-release}
if [ -z "${DISPLAY:-}" ]; then
    echo "Quorvel needs an X11 display: DISPLAY is not set (log in to an X11 session, or start it from one)." >&2
    exit 1
fi
"$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target quorvel --parallel "$(nproc)"
exec "$build/bin/quorvel" "$@"
