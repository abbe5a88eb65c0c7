#!/usr/bin/env bash
# Measures quorvel beside a bare Qt tray application, both release builds, in one private
# headless desktop (Xvfb, openbox, trayer, a private D-Bus session with the accessibility bus):
# start-up time until the tray icon is mapped, resident memory after start-up, wake-ups per
# minute at idle (context switches of every thread), and the time from Ctrl+Shift+T over the
# capture fixture to the lion's menu being mapped. Prints each figure and its ratio to the bare app.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BENCH_BUILD:-$root/build-bench}
idle=${QUORVEL_BENCH_IDLE_SECONDS:-30}
"$root/scripts/install-deps.sh"
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON >/dev/null
cmake --build "$build" --target quorvel QuorvelBareTray CaptureFixture --parallel "$(nproc)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench.XXXXXX")
xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display")
mkdir -p "$work/run" "$work/config" "$work/cache" "$work/data/applications"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
printf '[Desktop Entry]\nType=Application\nName=Capture Fixture\nExec=%s\nStartupWMClass=CaptureFixture\n' \
    "$build/bin/CaptureFixture" >"$work/data/applications/com.vq.CaptureFixture.desktop"
export BENCH_QUORVEL=$build/bin/quorvel BENCH_BARE=$build/bin/QuorvelBareTray BENCH_FIXTURE=$build/bin/CaptureFixture
export BENCH_WORK=$work BENCH_IDLE=$idle
dbus-run-session -- bash "$root/Quorvel/bench/bench-steps.sh"
