#pragma once
// Grapheme-level scanning used by the analyzer and the sentiment scorer: word tokens, letter
// and upper-case tests per user-perceived character. ToneCore's text helpers count and cut
// grapheme clusters but do not walk them with their properties, so this walker lives here.
// All input is valid UTF-8 (the callers pass text that went through ICU already).

#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <cstring>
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

/// Unicode properties of one code point that the scanners ask for.
enum CharacterFlag : std::uint8_t {
    /// Never joins a neighbour into one cluster (grapheme break Other, Control, CR or LF).
    standsAlone = 1,
    letter = 2,  // Alphabetic
    number = 4,  // any Numeric_Type
    uppercase = 8,
    nfcInert = 16,  // in NFC, and never composes with a neighbour (quick check yes, class 0)
};
/// Code points below this have their flags in a table: Latin, Greek, Cyrillic, Armenian,
/// Hebrew and Arabic, the scripts most text is written in.
inline constexpr char32_t characterFlagTableSize = 0x800;
extern const std::array<std::uint8_t, characterFlagTableSize> characterFlagTable;
std::uint8_t lookUpCharacterFlags(char32_t c);

/// The flags of a code point.
inline std::uint8_t characterFlags(char32_t c) {
    return c < characterFlagTableSize ? characterFlagTable[c] : lookUpCharacterFlags(c);
}

inline bool isLetter(char32_t first) {
    return characterFlags(first) & letter;
}
/// A letter or a number by the Unicode properties of the cluster's first code point.
inline bool isWordCharacter(char32_t first) {
    return characterFlags(first) & (letter | number);
}

/// True when no code point of the text joins its neighbours (apart from CR LF), so every code
/// point is a cluster of its own: the common case for Latin, Cyrillic and similar scripts.
bool codePointsStandAlone(std::string_view utf8);

/// The clusters as ICU's character break iterator finds them.
std::vector<Grapheme> breakIteratorGraphemes(std::string_view utf8);

/// Calls visit(const Grapheme&) for every extended grapheme cluster, in order.
template <class Visit>
void eachGrapheme(std::string_view utf8, Visit&& visit) {
    if (!codePointsStandAlone(utf8)) {
        for (const Grapheme& g : breakIteratorGraphemes(utf8)) visit(g);
        return;
    }
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = std::int32_t(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c == '\r' && i < length && s[i] == '\n') ++i;
        visit(Grapheme{std::size_t(start), std::size_t(i), c < 0 ? U'\uFFFD' : char32_t(c)});
    }
}

/// Upper-case test of a cluster of several code points: it has case and upper-casing leaves it
/// unchanged.
bool isUppercaseCluster(std::string_view cluster);

/// Upper-case test of one cluster: a single-code-point letter whose code point is upper case,
/// or a longer cluster that has case and that upper-casing leaves unchanged.
inline bool isUppercaseGrapheme(std::string_view cluster, char32_t first) {
    if (std::size_t(U8_LENGTH(first)) == cluster.size()) return characterFlags(first) & uppercase;
    return isUppercaseCluster(cluster);
}

/// Letter clusters, and those of them in upper case.
struct LetterCount {
    std::size_t letters = 0;
    std::size_t upper = 0;
};
LetterCount countLetters(std::string_view utf8);

/// The text without the white space around it, as `tone::text::trimmed` gives it (invalid
/// UTF-8 replaced), cut straight from valid UTF-8.
std::string trimmed(std::string_view utf8);
/// The same as a view: of `utf8` itself when it is valid UTF-8, else of `storage`.
std::string_view trimmed(std::string_view utf8, std::string& storage);

/// Full Unicode lower-casing (root locale), straight on UTF-8.
std::string lowercased(std::string_view utf8);
/// The same into `out` (which must not hold `utf8`), reusing its room.
void lowercaseInto(std::string_view utf8, std::string& out);

/// NFC form of valid UTF-8 text (canonically equivalent spellings become identical bytes).
std::string nfc(std::string_view utf8);

/// The first `n` (below eight) bytes at `p` as the low bytes of a word, the rest zero: what
/// copying them into a zeroed word gives on a little-endian machine, without the call to
/// memcpy that a copy of a varying length costs.
inline std::uint64_t partialWord(const char* p, std::size_t n) {
    std::uint64_t w = 0;
    std::size_t at = 0;
    if (n & 4) {
        std::uint32_t x;
        std::memcpy(&x, p, 4);
        w = x;
        at = 4;
    }
    if (n & 2) {
        std::uint16_t x;
        std::memcpy(&x, p + at, 2);
        w |= std::uint64_t(x) << (8 * at);
        at += 2;
    }
    if (n & 1) w |= std::uint64_t(std::uint8_t(p[at])) << (8 * at);
    return w;
}

/// The hash of the word tables. Eight bytes at a time, inline: words are short, and a text's
/// words are each hashed once.
struct WordHash {
    std::size_t operator()(std::string_view s) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
        const auto mix = [&h](std::uint64_t w) {
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        };
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            mix(w);
        }
        if (i < s.size()) mix(partialWord(s.data() + i, s.size() - i));
        h *= 0x94D049BB133111EBull;
        return std::size_t(h ^ (h >> 29));
    }
};

/// The words of a text: maximal runs of clusters that are letters or numbers.
struct TokenList {
    struct Span {
        std::size_t begin;
        std::size_t size;
    };
    std::string text;         // the scanned text (lower-cased NFC)
    std::vector<Span> spans;  // the words, as byte ranges of `text`
    // Per byte of `text`, and its end: a cluster begins here. Empty when every code point is a
    // cluster of its own (most text), so that a cluster begins wherever a code point does.
    std::vector<bool> clusterStart;
    std::vector<std::size_t> hashes;  // per word, by `WordHash`
    // False when no two upper-case code points follow one another in the text before
    // lower-casing, so that no part of it holds a word in capitals.
    bool adjacentCapitals = true;

    std::size_t size() const { return spans.size(); }
    std::string_view word(std::size_t i) const {  // spans lie within `text`: no range check
        return std::string_view(text.data() + spans[i].begin, spans[i].size);
    }
    /// True when a cluster begins `byte` bytes into `text`, or `byte` is its end.
    bool clusterBeginsAt(std::size_t byte) const {
        if (!clusterStart.empty()) return clusterStart[byte];
        if (byte >= text.size()) return true;
        if (byte > 0 && text[byte] == '\n' && text[byte - 1] == '\r') return false;  // CR LF
        return (std::uint8_t(text[byte]) & 0xC0) != 0x80;
    }
    /// True when `length` bytes into word `i` is a cluster boundary of that word.
    bool boundaryAt(std::size_t i, std::size_t length) const {
        return length <= spans[i].size && clusterBeginsAt(spans[i].begin + length);
    }
};

/// Lower-cases (root locale), normalises to NFC and splits into words.
TokenList tokenize(std::string_view utf8);
/// The same into `list` (whose text must not hold `utf8`), reusing its room.
void tokenize(std::string_view utf8, TokenList& list);
/// The same, and `countLetters(utf8)` into `letters` on the way.
void tokenize(std::string_view utf8, TokenList& list, LetterCount* letters);

/// The words of a short text (a list entry) exactly as `tokenize` finds them, without building
/// a token list: their lower-cased text one after another in `words`, and where each ends in
/// `ends`. What is not UTF-8 is replaced first, as `tone::text::validUtf8` does.
void splitWords(std::string_view utf8, std::string& words, std::vector<std::uint32_t>& ends);

}  // namespace tone::analysis
