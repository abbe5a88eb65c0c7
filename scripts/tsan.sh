#!/usr/bin/env bash
# A separate ThreadSanitizer build that runs the concurrency tests (those named *Concurrency*).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_TSAN_BUILD:-$root/build-tsan}
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_TSAN=ON -DQUORVEL_TESTS=ON
cmake --build "$build" --parallel "$(nproc)" --target ToneCoreTests ToneAnalysisTests ToneEngineTests
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}
cd "$build" && ctest --output-on-failure -R Concurrency --timeout 300
