// Per-message time of the lexicon analyzer and the language detector over corpus.json: short
// messages (about 280 characters) and long texts (about 6,000). Each iteration handles one
// message, cycling through the corpus, so the reported time is the time per message.
//
// `--passes=<short|long>:N` instead analyses every message of that part N times and exits: a
// fixed amount of work whose instruction count (valgrind --tool=callgrind
// --toggle-collect=analysePasses) does not depend on the machine's load.

#include "ToneAnalysis/LanguageDetector.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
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
            messages.push_back(
                {m.at("language").get<std::string>(), m.at("text").get<std::string>()});
    return messages;
}

void analyze(benchmark::State& state, const char* part, bool withLanguage) {
    const tone::LexiconToneAnalyzer analyzer;
    const auto& messages = corpus(part);
    // Each language's lists are read when its first text comes; reading them once here keeps
    // those one-time loads out of the per-message figure.
    for (const auto& m : messages) analyzer.analyze(m.text, withLanguage ? m.language : "");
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
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.detect(messages[i++ % messages.size()].text));
    state.SetItemsProcessed(state.iterations());
}

void AnalyzeShort(benchmark::State& state) {
    analyze(state, "short", true);
}
void AnalyzeShortWithoutLanguage(benchmark::State& state) {
    analyze(state, "short", false);
}
void AnalyzeLong(benchmark::State& state) {
    analyze(state, "long", true);
}
void DetectShort(benchmark::State& state) {
    detect(state, "short");
}
void DetectLong(benchmark::State& state) {
    detect(state, "long");
}

}  // namespace

BENCHMARK(AnalyzeShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalyzeShortWithoutLanguage)->Unit(benchmark::kMicrosecond);
BENCHMARK(AnalyzeLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(DetectShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(DetectLong)->Unit(benchmark::kMicrosecond);

namespace {

// Analyses every message `passes` times, with its language.
[[gnu::noinline]] void analysePasses(const tone::LexiconToneAnalyzer& analyzer,
                                     const std::vector<Message>& messages, long passes) {
    for (long pass = 0; pass < passes; ++pass)
        for (const auto& m : messages)
            benchmark::DoNotOptimize(analyzer.analyze(m.text, m.language));
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view passesFlag = "--passes=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with(passesFlag)) continue;
        const std::string request(arg.substr(passesFlag.size()));
        const auto colon = request.find(':');
        const std::string part = request.substr(0, colon);
        if (colon == std::string::npos || (part != "short" && part != "long")) {
            std::fprintf(stderr, "usage: %s --passes=<short|long>:N\n", argv[0]);
            return 2;
        }
        const tone::LexiconToneAnalyzer analyzer;
        for (const auto& m : corpus(part.c_str()))  // loads every language's lists first
            benchmark::DoNotOptimize(analyzer.analyze(m.text, m.language));
        analysePasses(analyzer, corpus(part.c_str()), std::atol(request.c_str() + colon + 1));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
