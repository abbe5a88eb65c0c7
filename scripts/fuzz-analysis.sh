#!/usr/bin/env bash
# Builds the libFuzzer targets of the tone analysis (lexicon loader, valence list decoder,
# analyzer) with clang and runs each for a while.
# Usage: scripts/fuzz-analysis.sh [seconds per target, default 30]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-30}
"$root/scripts/install-deps.sh" --tests "$root/scripts/fuzz-packages.txt"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVEL_TESTS=OFF -DQUORVEL_FUZZ=ON
cmake --build "$build" --parallel "$(nproc)" --target LexiconFuzzer ValenceFuzzer AnalyzerFuzzer
corpus="$build/fuzz-corpus"
mkdir -p "$corpus/lexicon" "$corpus/valence" "$corpus/analyzer"
cp "$root"/ToneAnalysis/Resources/QuorvelKit_ToneAnalysis.bundle/Resources/Lexicons/*.json "$corpus/lexicon/"
cp "$root"/ToneAnalysis/Resources/QuorvelKit_ToneAnalysis.bundle/Resources/Sentiment/*.json "$corpus/valence/"
printf '\001You always ruin EVERYTHING, idiot!!' > "$corpus/analyzer/seed-en"
printf '\002\xd0\xa2\xd1\x8b \xd0\xb2\xd0\xb5\xd1\x87\xd0\xbd\xd0\xbe?!' > "$corpus/analyzer/seed-ru"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
"$build/bin/LexiconFuzzer" -max_total_time="$seconds" -max_len=65536 "$corpus/lexicon"
"$build/bin/ValenceFuzzer" -max_total_time="$seconds" -max_len=65536 "$corpus/valence"
"$build/bin/AnalyzerFuzzer" -max_total_time="$seconds" -max_len=16384 "$corpus/analyzer"
