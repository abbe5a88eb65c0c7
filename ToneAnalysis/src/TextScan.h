#pragma once
// Grapheme-level scanning used by the analyzer and the sentiment scorer: word tokens, letter
// and upper-case tests per user-perceived character. ToneCore's text helpers count and cut
// grapheme clusters but do not walk them with their properties, so this walker lives here.
// All input is valid UTF-8 (the callers pass text that went through ICU already).

#include <unicode/utf8.h>

#include <array>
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

/// Full Unicode lower-casing (root locale), straight on UTF-8.
std::string lowercased(std::string_view utf8);

/// NFC form of valid UTF-8 text (canonically equivalent spellings become identical bytes).
std::string nfc(std::string_view utf8);

/// A word with its hash, so that several tables look it up without hashing it again.
struct HashedWord {
    std::string_view text;
    std::size_t hash = 0;
};
inline bool operator==(std::string_view a, const HashedWord& b) {
    return a == b.text;
}

/// The hash of the word tables, which look up plain strings and hashed words alike.
struct WordHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    std::size_t operator()(const HashedWord& w) const { return w.hash; }
};

/// The words of a text: maximal runs of clusters that are letters or numbers.
struct TokenList {
    struct Span {
        std::size_t begin;
        std::size_t size;
    };
    std::string text;                 // the scanned text (lower-cased NFC)
    std::vector<Span> spans;          // the words, as byte ranges of `text`
    std::vector<bool> clusterStart;   // per byte of `text`, and its end: a cluster begins here
    std::vector<std::size_t> hashes;  // per word, by `WordHash`

    std::size_t size() const { return spans.size(); }
    std::string_view word(std::size_t i) const {
        return std::string_view(text).substr(spans[i].begin, spans[i].size);
    }
    HashedWord key(std::size_t i) const { return {word(i), hashes[i]}; }
    /// True when `length` bytes into word `i` is a cluster boundary of that word.
    bool boundaryAt(std::size_t i, std::size_t length) const {
        return length <= spans[i].size && clusterStart[spans[i].begin + length];
    }
};

/// Lower-cases (root locale), normalises to NFC and splits into words.
TokenList tokenize(std::string_view utf8);

/// The words of a short text (a list entry) exactly as `tokenize` finds them, without building
/// a token list: their lower-cased text one after another in `words`, and where each ends in
/// `ends`. What is not UTF-8 is replaced first, as `tone::text::validUtf8` does.
void splitWords(std::string_view utf8, std::string& words, std::vector<std::uint32_t>& ends);

}  // namespace tone::analysis
