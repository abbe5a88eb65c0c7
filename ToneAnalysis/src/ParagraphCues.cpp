#include "ParagraphCues.h"

#include "TextScan.h"
#include "ToneAnalysis/Sentiment.h"
#include "ToneCore/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tone::analysis {
namespace {

using S = ValenceSentimentScorer;

// A word in capitals needs two upper-case letters in a row; most texts have none, and this
// look at code points is much cheaper than walking grapheme clusters.
bool mayHoldCapitalWord(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = std::int32_t(text.size());
    bool previousUpper = false;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        const bool upper = c >= 0 && (characterFlags(char32_t(c)) & uppercase);
        if (upper && previousUpper) return true;
        previousUpper = upper;
    }
    return false;
}

}  // namespace

// Per word of the paragraph: written in capitals (two letters or more, all upper-case) while
// some other word is not. Empty when no word is, or when every word with letters is.
std::vector<bool> capitalWords(std::string_view paragraph) {
    if (!mayHoldCapitalWord(paragraph)) return {};
    std::vector<bool> out;
    std::size_t letters = 0, upper = 0;
    bool inWord = false, someCapital = false, someLower = false;
    const auto endWord = [&] {
        const bool capital = letters >= 2 && upper == letters;
        out.push_back(capital);
        someCapital = someCapital || capital;
        someLower = someLower || (letters > 0 && upper < letters);
        letters = upper = 0;
    };
    eachGrapheme(paragraph, [&](const Grapheme& g) {
        if (!isWordCharacter(g.first)) {
            if (inWord) endWord();
            inWord = false;
            return;
        }
        inWord = true;
        if (!isLetter(g.first)) return;
        ++letters;
        if (isUppercaseGrapheme(paragraph.substr(g.begin, g.end - g.begin), g.first)) ++upper;
    });
    if (inWord) endWord();
    if (!someCapital || !someLower) return {};
    return out;
}

double exclamationBoost(std::string_view paragraph, double sum) {
    if (sum == 0) return 0;
    const auto marks = std::min<std::size_t>(
        std::size_t(std::count(paragraph.begin(), paragraph.end(), '!')), S::exclamationLimit);
    // Emphasis at most doubles the sum: "!!!" after a faintly negative word in happy news
    // ("Pizza today!!!") must not read as anger.
    return std::copysign(std::min(double(marks) * S::exclamationStep, std::abs(sum)), sum);
}

// A laughing or smiling face, or a celebrating emoji: the writer jokes ("the printer hates me
// \xF0\x9F\x98\x82") or cheers ("FINALLY certified!!! \xF0\x9F\xA5\x82").
bool holdsSmile(std::string_view paragraph) {
    static constexpr std::string_view smiles[] = {
        ":)", ":-)", ";)", ":D", "xD", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", "\xF0\x9F\x98\x82",
        "\xF0\x9F\xA4\xA3", "\xF0\x9F\x98\x83", "\xF0\x9F\x98\x84", "\xF0\x9F\x98\x85",
        "\xF0\x9F\x98\x86", "\xF0\x9F\x98\x89", "\xF0\x9F\x98\x8A", "\xF0\x9F\x99\x82",
        "\xF0\x9F\x99\x83", "\xF0\x9F\x98\x9C", "\xF0\x9F\x99\x88", "\xF0\x9F\xA5\xB2",
        // celebrating: party popper, confetti, party face, clinking
        // glasses, champagne, beers, raised hands, starry eyes
        "\xF0\x9F\x8E\x89", "\xF0\x9F\x8E\x8A", "\xF0\x9F\xA5\xB3", "\xF0\x9F\xA5\x82",
        "\xF0\x9F\x8D\xBE", "\xF0\x9F\x8D\xBB", "\xF0\x9F\x99\x8C", "\xF0\x9F\xA4\xA9"};
    for (std::string_view smile : smiles)
        if (paragraph.find(smile) != std::string_view::npos) return true;
    return false;
}

}  // namespace tone::analysis
