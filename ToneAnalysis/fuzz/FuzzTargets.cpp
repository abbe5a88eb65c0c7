/*
 * Runs input bytes through pairs of decoders that must agree and aborts the process on the first
 * difference. The JSON document decoder is the reference for the direct list decoders, for
 * lexicons and valence lists alike. A lexicon that decodes is also compiled twice, from the
 * decoded object and from the raw bytes, and both indexes must give the same matches. The analyzer
 * entry points compare nothing and discard the verdict.
 */
#include "FuzzTargets.h"

#include "ListDecoding.h"
#include "TermIndex.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tone::fuzz {
namespace {

[[noreturn]] void disagree(const char* what) {
    std::fprintf(stderr, "the list decoders disagree: %s\n", what);
    std::abort();
}

// The lexicon as the document decoder reads it, after checking that the list decoder agrees.
std::optional<Lexicon> decodedBothWays(std::string_view bytes) {
    // With exceptions off, bytes that are not JSON give a discarded value instead of a throw, so
    // malformed input reaches the comparison too.
    const auto json = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    auto expected = Lexicon::fromJson(json);
    const auto decoded = analysis::decodeLexicon(bytes);
    if (decoded.has_value() != expected.ok()) disagree("whether a lexicon decodes");
    // Both decoders have agreed by now, so getting past this line also means `expected` holds a
    // value.
    if (!decoded) return std::nullopt;
    if (*decoded != expected.value()) disagree("a lexicon's entries");
    return std::move(expected).value();
}

}  // namespace

void lexiconLoader(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto lexicon = decodedBothWays(bytes);
    if (!lexicon) return;
    const auto index = compileLexicon(*lexicon);
    const auto fromFile = compileLexiconFile(bytes);
    if (!fromFile) disagree("whether a lexicon file compiles");
    for (const auto& text :
         {analysis::tokenize("you always mess this up, idiot"), analysis::tokenize(bytes)}) {
        const auto matches = index->firstMatches(text);
        const auto fileMatches = fromFile->firstMatches(text);
        // Sizes must match first, because the loop indexes both lists by the first one's size.
        if (matches.size() != fileMatches.size()) disagree("a compiled lexicon's matches");
        for (std::size_t i = 0; i < matches.size(); ++i)
            if (matches[i].kind != fileMatches[i].kind ||
                matches[i].evidence != fileMatches[i].evidence)
                disagree("a compiled lexicon's matches");
    }
}

void lexiconDecoder(const std::uint8_t* data, std::size_t size) {
    (void)decodedBothWays(std::string_view(reinterpret_cast<const char*>(data), size));
}

void valenceDecoder(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto json = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    const auto expected = ValenceList::fromJson(json);
    const auto decoded = analysis::decodeValenceList(bytes);
    if (decoded.has_value() != expected.ok()) disagree("whether a valence list decodes");
    if (decoded && *decoded != expected.value()) disagree("a valence list's entries");
}

void analyzer(const std::uint8_t* data, std::size_t size) {
    // Built on the first call and reused for later inputs.
    static const LexiconToneAnalyzer analyzer;
    analyzerWith(analyzer, data, size);
}

void analyzerWith(const LexiconToneAnalyzer& analyzer, const std::uint8_t* data, std::size_t size) {
    // The first byte modulo 5 picks the entry: 7 gives 2, "ru".
    static constexpr std::array<std::string_view, 5> languages = {"", "en", "ru", "xx", "../en"};
    if (size == 0) return;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    (void)analyzer.analyze(text, languages[data[0] % languages.size()]);
}

}  // namespace tone::fuzz
