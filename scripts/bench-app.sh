#!/usr/bin/env bash
# Measures quorvel beside a bare Qt tray application, both release builds, in one private
# headless desktop (Xvfb, openbox, trayer, a private D-Bus session with the accessibility bus,
# an unlocked keyring, mousepad as the GTK editor and a local fake engine that answers at once):
# start-up time until the tray icon is mapped inside trayer, resident memory at idle, wake-ups
# per minute at idle, the time from Ctrl+Shift+T to the lion's window mapped, from a tone pick
# to the rewrite inserted in mousepad, resident memory after 20, 60 and 100 rewrites, and in a
# fresh quorvel the tone meter's first use of each language and of the unknown-language fallback
# (CPU time and resident memory after two messages of each language of
# ToneAnalysis/bench/corpus.json, then a selection of unknown language).
# quorvel is measured as installed (`cmake --install` into a scratch prefix), so the HTTP
# module is found where a user's copy finds it.
# Prints each figure, its ratio to the bare app, and the machine's load.
# Environment: QUORVEL_BENCH_BUILD (a Release build folder, default build-release),
# QUORVEL_BENCH_IDLE_SECONDS (30), QUORVEL_BENCH_REWRITES (100), QUORVEL_BENCH_STARTS (5),
# QUORVEL_BENCH_JOBS (build jobs, default all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BENCH_BUILD:-$root/build-release}
"$root/scripts/install-deps.sh" --tests
[ -f "$build/build.ninja" ] ||
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF >/dev/null
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
[ "$build_type" = Release ] || echo "warning: $build is a $build_type build, not Release" >&2
cmake --build "$build" --target quorvel QuorvelBareTray QuorvelBenchDriver \
    --parallel "${QUORVEL_BENCH_JOBS:-$(nproc)}" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-bench.XXXXXX")
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display")
mkdir -p "$work/run" "$work/config/Quorvel" "$work/cache" "$work/data" "$work/state"
chmod 700 "$work/run" "$work/config/Quorvel"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
       XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
# The badge stays away on a selection, so that the shortcut is what opens the lion's window;
# every application is switched on (the first-run switch keeps mousepad off).
switch=$(printf '{"apps": [], "othersEnabled": true, "skipsSearchFields": true}' | base64 -w0)
printf '{"bubbleEnabled": false, "hasSeenIntroduction": true, "appFilter": {"$binary": "%s"}}\n' \
    "$switch" >"$work/config/Quorvel/settings.json"
printf 'Send the report by noon, thanks\n' >"$work/note.txt"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
export BENCH_QUORVEL=$work/prefix/bin/quorvel BENCH_BARE=$build/bin/QuorvelBareTray
export BENCH_DRIVER=$build/bin/QuorvelBenchDriver BENCH_ENGINE=$root/Quorvel/bench/fake-engine.py
export BENCH_WORK=$work BENCH_IDLE=${QUORVEL_BENCH_IDLE_SECONDS:-30}
export BENCH_CORPUS=$root/ToneAnalysis/bench/corpus.json
export BENCH_REWRITES=${QUORVEL_BENCH_REWRITES:-100} BENCH_STARTS=${QUORVEL_BENCH_STARTS:-5}
echo "machine: $(nproc) cores, load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
dbus-run-session -- bash "$root/Quorvel/bench/bench-steps.sh"
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
