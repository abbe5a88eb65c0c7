#!/usr/bin/env bash
# Measures capture and replacement in Firefox ESR and Chromium (a textarea with emoji,
# accents and CJK; medians of 10 rounds) in the headless desktop session of the desktop tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BENCH_BUILD:-$root/build-test}
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_TESTS=ON
cmake --build "$build" --parallel "$(nproc)" --target ToneCaptureTests CaptureFixture SilentClipboardOwner
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
"$root/ToneCapture/tests/run-desktop-session.sh" "$build/bin/ToneCaptureTests" "$build/bin/CaptureFixture" \
    'BenchBrowser*' | grep -F '[ bench    ]'
