#pragma once
// Lexicon entries compiled for matching: each entry lower-cased, normalised and split into
// words once, then indexed so that a text is matched in one pass over its words instead of
// one pass per entry.

#include "PrefixTrie.h"
#include "TextScan.h"
#include "ToneAnalysis/Lexicon.h"
#include "ToneAnalysis/ToneVerdict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tone::analysis {

/// The first matching entry of one kind: the entry exactly as written in the lexicon.
struct TermMatch {
    ToneSignal::Kind kind;
    std::string evidence;
};

class TermIndex {
public:
    /// Appends the entries of one category, words before stems; entries added earlier come
    /// first in collection order.
    void add(const TermSet& set, ToneSignal::Kind kind);

    /// Per kind, the first entry in collection order that matches the text's words; kinds in
    /// order of their first category added. A profanity written with asterisks for some of its
    /// letters ("f***", "sh*t", "f*cking") matches a one-word profanity entry whose letters it
    /// keeps, when at least one asterisk stands for a letter of the entry.
    std::vector<TermMatch> firstMatches(const TokenList& text) const;

private:
    struct Entry {
        std::string written;
        std::vector<std::string> tokens;
        ToneSignal::Kind kind;
        bool stem;
    };

    void addEntry(const std::string& written, ToneSignal::Kind kind, bool stem);
    /// The first one-word profanity entry that a masked word of the text spells, if any.
    std::optional<std::uint32_t> firstMaskedProfanity(const TokenList& text) const;
    /// Whether the entry matches at word `at`, whose first `known` words the index matched.
    bool matchesAt(const Entry& entry, const TokenList& text, std::size_t at,
                   std::size_t known) const;
    template <class Visit>
    void eachCandidate(const TokenList& text, std::size_t at, Visit visit) const;

    std::vector<Entry> entries_;
    std::vector<ToneSignal::Kind> kindOrder_;
    using Bucket =
        std::unordered_map<std::string, std::vector<std::uint32_t>, WordHash, std::equal_to<>>;
    // Words, and stems of several words, by their first word; those whose second word is
    // whole as well by their second word within that, so that a common first word ("you",
    // "du") does not try every entry that begins with it; and those whose third word is whole
    // too by their third word, and so on to the fourth, since generated families share two
    // or three words ("du bist …", "the most …", "jullie zijn een …").
    struct ThirdWord {
        std::vector<std::uint32_t> entries;
        Bucket byFourth;
    };
    struct SecondWord {
        std::vector<std::uint32_t> entries;
        std::unordered_map<std::string, ThirdWord, WordHash, std::equal_to<>> byThird;
    };
    struct FirstWord {
        std::vector<std::uint32_t> entries;
        std::unordered_map<std::string, SecondWord, WordHash, std::equal_to<>> bySecond;
    };
    std::unordered_map<std::string, FirstWord, WordHash, std::equal_to<>> byFirst_;
    // Stems of one word.
    PrefixTrie stems_;
    // One-word profanity entries as code points, with their entry index, for masked words.
    std::vector<std::pair<std::u32string, std::uint32_t>> maskable_;
};

}  // namespace tone::analysis
