#!/usr/bin/env bash
# Time and peak memory of a long rewrite: a local model runtime on loopback streams a 5 MB
# answer (and, beside it, a 5 KB one) through the rewrite engine to a consumer that reads the
# newest partial text, in a release build. Targets: the 5 MB answer in under 1 s, with the
# process's memory growing by less than twice the answer's own size.
# Usage: scripts/bench-long-answer.sh [delta characters = 64] [answer bytes ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON >/dev/null
cmake --build "$build" --parallel "${QUORVEL_BENCH_JOBS:-$(nproc)}" --target ToneEngineLongAnswerBenchmark
"$build/bin/ToneEngineLongAnswerBenchmark" "$@"
