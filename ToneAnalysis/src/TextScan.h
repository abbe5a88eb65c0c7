#pragma once
// Grapheme-level scanning used by the analyzer and the sentiment scorer: word tokens, letter
// and upper-case tests per user-perceived character. ToneCore's text helpers count and cut
// grapheme clusters but do not walk them with their properties, so this walker lives here.
// All input is valid UTF-8 (the callers pass text that went through ICU already).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tone::analysis {

/// One grapheme cluster: its byte range and its first code point.
struct Grapheme {
    std::size_t begin = 0;
    std::size_t end = 0;
    char32_t first = 0;
};

/// The extended grapheme clusters of valid UTF-8 text, in order. Text whose code points never
/// join (the common case for Latin, Cyrillic and similar scripts without combining marks) is
/// walked code point by code point; anything else goes through ICU's character break iterator.
std::vector<Grapheme> graphemes(std::string_view utf8);

/// A letter or a number by the Unicode properties of the cluster's first code point.
bool isWordCharacter(char32_t first);
bool isLetter(char32_t first);

/// Upper-case test of one cluster: a single-code-point letter whose code point is upper case,
/// or a longer cluster that has case and that upper-casing leaves unchanged.
bool isUppercaseGrapheme(std::string_view cluster, char32_t first, bool singleCodePoint);

/// NFC form of valid UTF-8 text (canonically equivalent spellings become identical bytes).
std::string nfc(std::string_view utf8);

/// The words of a text: maximal runs of clusters that are letters or numbers.
struct TokenList {
    struct Span {
        std::size_t begin;
        std::size_t size;
    };
    std::string text;                // the scanned text (lower-cased NFC)
    std::vector<Span> spans;         // the words, as byte ranges of `text`
    std::vector<bool> clusterStart;  // per byte of `text`, and its end: a cluster begins here

    std::size_t size() const { return spans.size(); }
    std::string_view word(std::size_t i) const {
        return std::string_view(text).substr(spans[i].begin, spans[i].size);
    }
    /// True when `length` bytes into word `i` is a cluster boundary of that word.
    bool boundaryAt(std::size_t i, std::size_t length) const {
        return length <= spans[i].size && clusterStart[spans[i].begin + length];
    }
};

/// Lower-cases (root locale), normalises to NFC and splits into words.
TokenList tokenize(std::string_view utf8);

}  // namespace tone::analysis
