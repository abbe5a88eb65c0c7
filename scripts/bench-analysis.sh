#!/usr/bin/env bash
# Measures the tone analysis: the lexicon analyzer and the language detector per message, on
# short (about 280 characters) and long (about 6,000 characters) texts, in a release build, and
# beside them the npm "sentiment" word-list scorer on the same corpus as a reference point.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BENCH_BUILD:-$root/build-bench}
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target ToneAnalysisBench

# The core with the fewest device interrupts, never core 0 unless it is the only one: core 0
# also takes the timer and housekeeping work, and on the virtual machines we measure on it
# serves interrupts too (it read 35 µs per short message where a quiet core read 20).
quiet_cpu() {
  awk 'NR == 1 { for (i = 1; i <= NF; ++i) cpu[i] = substr($i, 4); n = NF; next }
       $1 ~ /^[0-9]+:$/ { for (i = 1; i <= n; ++i) load[i] += $(i + 1) }
       END {
         best = 0
         for (i = 1; i <= n; ++i)
           if (cpu[i] != 0 && (best == 0 || load[i] < load[best])) best = i
         print best ? cpu[best] : 0
       }' /proc/interrupts 2>/dev/null || echo 0
}
# QUORVEL_BENCH_CPU names the core instead.
cpu=${QUORVEL_BENCH_CPU:-$(quiet_cpu)}
echo "benchmark pinned to core $cpu"
taskset -c "$cpu" "$build/bin/ToneAnalysisBench" --benchmark_min_time=1 "$@"
if command -v npm >/dev/null && command -v node >/dev/null; then
  npm install --silent --no-audit --no-fund --prefix "$build/npm" sentiment@5 >/dev/null
  NODE_PATH="$build/npm/node_modules" taskset -c "$cpu" node "$root/ToneAnalysis/bench/sentiment-reference.js"
else
  echo "node and npm are not installed: no reference figures"
fi
