#!/usr/bin/env bash
# Runs the keyboard-layout tests of ToneStorageTests against a real X server: a private Xvfb
# whose layouts are set with setxkbmap. Ends only the Xvfb it started.
# Usage: xkb-tests.sh <path to ToneStorageTests>
set -euo pipefail
tests=$1
scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 200); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
DISPLAY=:$(tr -d '\n' <"$scratch/display")
export DISPLAY
setxkbmap -layout us,ru,de -variant ,phonetic,nodeadkeys
QUORVEL_XKB_TEST=1 "$tests" --gtest_filter='X11KeyboardLayouts.*'
