#!/usr/bin/env bash
# Runs the keyboard-layout tests of ToneStorageTests against a real X server: a private Xvfb
# whose layouts are set with setxkbmap. Every step has a time limit; ends only the Xvfb it
# started, by its process id.
# Usage: xkb-tests.sh <path to ToneStorageTests>
set -euo pipefail
tests=$1
scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
# Xvfb writes its display number once it accepts connections; wait at most 20 s.
for _ in $(seq 200); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
  echo "xkb-tests: Xvfb did not start" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
DISPLAY=:$(tr -d '\n' <"$scratch/display")
export DISPLAY
timeout 20 setxkbmap -layout us,ru,de -variant ,phonetic,nodeadkeys
QUORVEL_XKB_TEST=1 timeout 30 "$tests" --gtest_filter='X11KeyboardLayouts.*'
