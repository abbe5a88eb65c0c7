#!/usr/bin/env bash
# Measures the tone analysis: the lexicon analyzer and the language detector per message, on
# short (about 280 characters) and long (about 6,000 characters) texts, in a release build, and
# beside them the npm "sentiment" word-list scorer on the same corpus as a reference point.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BENCH_BUILD:-$root/build-bench}
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target ToneAnalysisBench
taskset -c 0 "$build/bin/ToneAnalysisBench" --benchmark_min_time=1 "$@"
if command -v npm >/dev/null && command -v node >/dev/null; then
  npm install --silent --no-audit --no-fund --prefix "$build/npm" sentiment@5 >/dev/null
  NODE_PATH="$build/npm/node_modules" taskset -c 0 node "$root/ToneAnalysis/bench/sentiment-reference.js"
else
  echo "node and npm are not installed: no reference figures"
fi
