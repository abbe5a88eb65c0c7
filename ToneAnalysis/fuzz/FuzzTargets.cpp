#include "FuzzTargets.h"

#include "TermIndex.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <array>
#include <string_view>

namespace tone::fuzz {

void lexiconLoader(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    const auto lexicon = Lexicon::fromJson(json);
    if (!lexicon) return;
    const auto index = compileLexicon(lexicon.value());
    (void)index->firstMatches(analysis::tokenize("you always mess this up, idiot"));
    (void)index->firstMatches(analysis::tokenize(bytes));
}

void lexiconDecoder(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)Lexicon::fromJson(nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false));
}

void analyzer(const std::uint8_t* data, std::size_t size) {
    static const LexiconToneAnalyzer analyzer;
    analyzerWith(analyzer, data, size);
}

void analyzerWith(const LexiconToneAnalyzer& analyzer, const std::uint8_t* data, std::size_t size) {
    static constexpr std::array<std::string_view, 5> languages = {"", "en", "ru", "xx", "../en"};
    if (size == 0) return;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    (void)analyzer.analyze(text, languages[data[0] % languages.size()]);
}

}  // namespace tone::fuzz
