// The tone meter's local paths with the real lexicon analyzer: cloud detection off, a text
// below the 4-character floor, and a cached judge verdict. Neither the settle delay nor the
// first reading of the language's lists is part of any of them (the lists are read before
// timing starts: in the first timed iteration they would make Google Benchmark settle on a
// handful of iterations). Run by scripts/bench-units.sh.

#include <benchmark/benchmark.h>

#include "ToneAnalysis/LexiconToneAnalyzer.h"
#include "ToneCore/Diagnostics.h"
#include "ToneEngine/FallbackToneAnalyzer.h"

namespace tone {
namespace {

// Never asked on these paths; answers calm if it were.
class UnusedJudge final : public ToneJudgeAnalyzing {
public:
    Result<ToneVerdict, ToneJudgeError> judge(std::string_view, const std::optional<LanguageCode>&,
                                              std::stop_token) const override {
        return ToneVerdict::empty();
    }
    ToneVerdict analyze(std::string_view, const std::optional<LanguageCode>&) const override {
        return ToneVerdict::empty();
    }
};

class DiscardingSink final : public LogSink {
public:
    void write(std::string_view, LogLevel, std::string_view) override {}
};

const std::string shortMessage = "Why do you ALWAYS ignore my emails?! This is ridiculous.";

FallbackToneAnalyzer meter(bool enabled) {
    Diagnostics::setSink(std::make_shared<DiscardingSink>());
    return FallbackToneAnalyzer(std::make_shared<UnusedJudge>(),
                                std::make_shared<LexiconToneAnalyzer>(), [enabled] { return enabled; },
                                FallbackToneAnalyzer::defaultMinimumCharacters,
                                FallbackToneAnalyzer::defaultCacheCapacity, monotonicSleep,
                                FallbackToneAnalyzer::defaultSettleDelay);
}

void cloudDetectionOff(benchmark::State& state) {
    auto analyzer = meter(false);
    const std::optional<LanguageCode> language(LanguageCode("en"));
    benchmark::DoNotOptimize(analyzer.analyze(shortMessage, language));
    for (auto _ : state) benchmark::DoNotOptimize(analyzer.analyze(shortMessage, language));
}
BENCHMARK(cloudDetectionOff)->Unit(benchmark::kMicrosecond);

void belowTheFloor(benchmark::State& state) {
    auto analyzer = meter(true);
    const std::optional<LanguageCode> language(LanguageCode("en"));
    for (auto _ : state) benchmark::DoNotOptimize(analyzer.analyze(" ok! ", language));
}
BENCHMARK(belowTheFloor)->Unit(benchmark::kMicrosecond);

void cachedVerdict(benchmark::State& state) {
    auto analyzer = meter(true);
    const std::optional<LanguageCode> language(LanguageCode("en"));
    analyzer.cache()->store(ToneVerdict::empty(), {shortMessage, language});
    for (auto _ : state) benchmark::DoNotOptimize(analyzer.analyze(shortMessage, language));
}
BENCHMARK(cachedVerdict)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tone

BENCHMARK_MAIN();
