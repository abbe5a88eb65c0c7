#!/usr/bin/env bash
# Measures the lion in a release build inside a private Xvfb with openbox: the paint time of a
# menu frame and of a sweep frame, the time from a selection report to the badge's first frame
# mapped on the X server, and the CPU used while the gauge sweeps.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TESTS=OFF >/dev/null
cmake --build "$build" --parallel 4 --target LionBench
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-lion-bench.XXXXXX")
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display") QT_QPA_PLATFORM=xcb
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 0.5
taskset -c 0 "$build/bin/LionBench" "$@"
