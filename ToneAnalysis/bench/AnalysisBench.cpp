// Per-message time of the lexicon analyzer and the language detector over corpus.json: short
// messages (about 280 characters) and long texts (about 6,000). Each iteration handles one
// message, cycling through the corpus, so the reported time is the time per message.

#include "ToneAnalysis/LanguageDetector.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct Message {
    std::string language;
    std::string text;
};

const std::vector<Message>& corpus(const char* part) {
    static const nlohmann::json json = [] {
        std::ifstream in(QUORVEL_BENCH_CORPUS);
        return nlohmann::json::parse(in);
    }();
    static std::map<std::string, std::vector<Message>> parts;
    auto& messages = parts[part];
    if (messages.empty())
        for (const auto& m : json.at(part))
            messages.push_back({m.at("language").get<std::string>(), m.at("text").get<std::string>()});
    return messages;
}

void analyze(benchmark::State& state, const char* part, bool withLanguage) {
    const tone::LexiconToneAnalyzer analyzer;
    const auto& messages = corpus(part);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& m = messages[i++ % messages.size()];
        benchmark::DoNotOptimize(analyzer.analyze(m.text, withLanguage ? m.language : ""));
    }
    state.SetItemsProcessed(state.iterations());
}

void detect(benchmark::State& state, const char* part) {
    const tone::NLLanguageDetector detector(0.5);
    const auto& messages = corpus(part);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(detector.detect(messages[i++ % messages.size()].text));
    state.SetItemsProcessed(state.iterations());
}

void AnalyzeShort(benchmark::State& state) { analyze(state, "short", true); }
void AnalyzeShortWithoutLanguage(benchmark::State& state) { analyze(state, "short", false); }
void AnalyzeLong(benchmark::State& state) { analyze(state, "long", true); }
void DetectShort(benchmark::State& state) { detect(state, "short"); }
void DetectLong(benchmark::State& state) { detect(state, "long"); }

}  // namespace

BENCHMARK(AnalyzeShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalyzeShortWithoutLanguage)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalyzeLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(DetectShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(DetectLong)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
