#!/usr/bin/env bash
# Measures capture and in-place replacement in real applications (LibreOffice Writer,
# gnome-text-editor, mousepad, featherpad) and the paste route (Qt Linguist, mousepad,
# featherpad): the median of 10 rounds each, inside the headless desktop session of the
# ToneCapture tests, in the sanitized Debug build of scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_TEST_BUILD:-$root/build-test}
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_TESTS=ON
cmake --build "$build" --parallel "$(nproc)" --target ToneCaptureTests CaptureFixture
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
"$root/ToneCapture/tests/run-desktop-session.sh" "$build/bin/ToneCaptureTests" "$build/bin/CaptureFixture" \
    'App.Benchmark*' | grep '\[ bench'
