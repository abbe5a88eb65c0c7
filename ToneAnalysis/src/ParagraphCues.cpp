#include "ParagraphCues.h"

#include "TextScan.h"
#include "ToneAnalysis/Sentiment.h"
#include "ToneCore/Text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tone::analysis {
namespace {

using S = ValenceSentimentScorer;

static_assert(std::endian::native == std::endian::little, "eight bytes are read as one word");

// A word in capitals needs two upper-case letters in a row; most texts have none, and this
// look at code points is much cheaper than walking grapheme clusters.
bool mayHoldCapitalWord(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = std::int32_t(text.size());
    bool previousUpper = false;
    for (std::int32_t i = 0; i < length;) {
        if (length - i >= 8) {  // eight ASCII bytes at once: A-Z beside A-Z
            std::uint64_t v;
            std::memcpy(&v, s + i, 8);
            constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
            if ((v & high) == 0) {
                const std::uint64_t upper =
                    (v + ones * (0x80 - 'A')) & ~(v + ones * (0x80 - 'Z' - 1)) & high;
                // Memory order is little-endian order: a byte's successor is eight bits up.
                if ((upper & (upper << 8)) != 0 || (previousUpper && (upper & 0x80) != 0))
                    return true;
                previousUpper = (upper >> 63) != 0;
                i += 8;
                continue;
            }
        }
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
    std::size_t marks = 0;
    for (std::size_t at = paragraph.find('!');
         at != std::string_view::npos && marks < S::exclamationLimit;
         at = paragraph.find('!', at + 1))
        ++marks;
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
    // One pass: every face begins with ':', ';' or 'x', every emoji with the byte 0xF0; eight
    // bytes without any of them are passed at once.
    constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const auto holds = [&](std::uint64_t v, char c) {
        const std::uint64_t x = v ^ (ones * std::uint8_t(c));
        return ((x - ones) & ~x & high) != 0;
    };
    for (std::size_t at = 0; at < paragraph.size(); ++at) {
        if (paragraph.size() - at >= 8) {
            std::uint64_t v;
            std::memcpy(&v, paragraph.data() + at, 8);
            if (!holds(v, ':') && !holds(v, ';') && !holds(v, 'x') && !holds(v, '\xF0')) {
                at += 7;
                continue;
            }
        }
        const char c = paragraph[at];
        if (c != ':' && c != ';' && c != 'x' && c != '\xF0') continue;
        for (std::string_view smile : smiles)
            if (smile.front() == c && paragraph.substr(at, smile.size()) == smile) return true;
    }
    return false;
}

}  // namespace tone::analysis
