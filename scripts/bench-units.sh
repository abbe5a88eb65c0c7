#!/usr/bin/env bash
# Measures the parts timed one by one, in a Release build: the command-line agent runner
# (`/bin/echo hi` to its first line and to the end of its stream, beside posix_spawn by hand),
# the tone meter's local paths (one core), rewrite streaming through the engine beside a bare
# libcurl client (two cores), the two storage writes made on the main thread (in a folder of
# the build, on the disk that holds it, not a RAM-backed /tmp) and the settings window's opening
# time (offscreen). Prints the machine's cores, and its load at the start and at the end.
# Environment: QUORVEL_BENCH_BUILD (a build folder, default build-release; the streaming and
# settings benchmarks need the test helpers, so it is configured with the tests),
# QUORVEL_BENCH_JOBS (build jobs, default all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BENCH_BUILD:-$root/build-release}
"$root/scripts/install-deps.sh" --tests
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON >/dev/null
cmake --build "$build" --parallel "${QUORVEL_BENCH_JOBS:-$(nproc)}" --target ProcessCLIRunnerBench \
    ToneMeterBenchmark ToneEngineStreamingBenchmark ToneStorageBench SettingsWindowBench >/dev/null
bin=$build/bin
echo "machine: $(nproc) cores, load average at start $(cut -d' ' -f1-3 /proc/loadavg)"

echo "== command-line agent runner (mean of 3 repetitions of 2 s)"
"$bin/ProcessCLIRunnerBench" --benchmark_repetitions=3 --benchmark_min_time=2 \
    --benchmark_report_aggregates_only=true
echo "== tone meter, local paths (core 0)"
taskset -c 0 "$bin/ToneMeterBenchmark" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
echo "== rewrite streaming (cores 0 and 1; three runs of 21)"
for _ in 1 2 3; do taskset -c 0,1 "$bin/ToneEngineStreamingBenchmark" 21; done
echo "== storage (median of 5, in $build)"
"$bin/ToneStorageBench" --folder="$build" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
echo "== settings window (offscreen, mean of 8 openings)"
QT_QPA_PLATFORM=offscreen "$bin/SettingsWindowBench"
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
