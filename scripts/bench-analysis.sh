#!/usr/bin/env bash
# Measures the tone analysis in a release build, on one core:
# - the first use of each language and of the unknown-language fallback (a selection whose
#   language the detector cannot name): the worker's CPU time and page faults, and the
#   process's resident memory after each step (ToneAnalysisLoadBench), languages first and then
#   the fallback first;
# - per message, the lexicon analyzer beside the npm "sentiment" word-list scorer on the same
#   corpus (ToneAnalysis/bench/corpus.json: short messages of about 280 characters and long
#   texts of about 6,000), CPU time, in QUORVEL_BENCH_ROUNDS (5) alternating rounds, each
#   round's ratio and the medians;
# - the analysis without a language and the language detector, per message.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BENCH_BUILD:-$root/build-bench}
rounds=${QUORVEL_BENCH_ROUNDS:-5}
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target ToneAnalysisBench ToneAnalysisLoadBench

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
echo "pinned to core $cpu; load average $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "first use, languages in turn, then a selection of unknown language:"
taskset -c "$cpu" "$build/bin/ToneAnalysisLoadBench"
echo
echo "first use, the selection of unknown language first:"
taskset -c "$cpu" "$build/bin/ToneAnalysisLoadBench" --fallback-first

if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
  echo "node and npm are not installed: no reference figures"
  exit 0
fi
npm install --silent --no-audit --no-fund --prefix "$build/npm" sentiment@5 >/dev/null
ours() {  # prints "short long", microseconds of CPU per message
  taskset -c "$cpu" "$build/bin/ToneAnalysisBench" --benchmark_filter='^Analyze(Short|Long)$' \
    --benchmark_min_time=1 --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /AnalyzeShort/ {s = $4} $1 ~ /AnalyzeLong/ {l = $4} END {print s, l}'
}
theirs() {
  NODE_PATH="$build/npm/node_modules" taskset -c "$cpu" \
    node "$root/ToneAnalysis/bench/sentiment-reference.js" 1000 |
    awk '$3 == "short" {s = $4} $3 == "long" {l = $4} END {print s, l}'
}
echo
echo "per message, CPU µs, alternating (ours, npm sentiment, ratio):"
printf '%-6s %9s %9s %7s %9s %9s %7s\n' round short npm ratio long npm ratio
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for round in $(seq "$rounds"); do
  read -r short long < <(ours)
  read -r npmShort npmLong < <(theirs)
  awk -v r="$round" -v s="$short" -v l="$long" -v ns="$npmShort" -v nl="$npmLong" \
    'BEGIN { printf "%-6s %9.2f %9.2f %7.2f %9.1f %9.1f %7.2f\n", r, s, ns, s / ns, l, nl, l / nl }' |
    tee -a "$results"
done
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
printf '%-6s %9s %9s %7s %9s %9s %7s\n' median \
  "$(awk '{print $2}' "$results" | median)" "$(awk '{print $3}' "$results" | median)" \
  "$(awk '{print $4}' "$results" | median)" "$(awk '{print $5}' "$results" | median)" \
  "$(awk '{print $6}' "$results" | median)" "$(awk '{print $7}' "$results" | median)"

echo
echo "the analysis without a language, and the language detector:"
taskset -c "$cpu" "$build/bin/ToneAnalysisBench" \
  --benchmark_filter='AnalyzeShortWithoutLanguage|Detect' --benchmark_min_time=1 "$@"
