#pragma once
// The multi-word phrases of a valence list, grouped by their first word and, within a group,
// by their second and then their third: a pair of words that begins many phrases ("you are",
// "ti ho") costs a lookup of the next word instead of a comparison with every phrase it begins.

#include "TextScan.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tone::analysis {

class PhraseIndex {
public:
    /// What a phrase stands for.
    struct Value {
        double value = 0;
        bool directive = false;  // counts only in a paragraph that is not lively
    };
    /// A phrase found in a text: how many words it covers (0: none), and its value.
    struct Match {
        std::size_t words = 0;
        Value value;
    };

    /// A new, empty group, for the phrases of one first word.
    std::uint32_t newGroup();
    /// Adds a phrase to a group: `rest` are its words after the first (one at least). Longer
    /// phrases are tried first; among phrases of one length, the one added first.
    void add(std::uint32_t group, std::vector<std::string> rest, Value value);
    /// The phrase of `group` that word `at` of `text` begins (whose first word the caller has
    /// matched), the longest that ends before word `count`.
    Match longestAt(std::uint32_t group, const TokenList& text, std::size_t at,
                    std::size_t count) const;

private:
    struct Phrase {
        std::vector<std::string> rest;
        Value value;
    };
    // Each list longest first.
    using Phrases = std::vector<Phrase>;
    struct BySecond {
        std::unordered_map<std::string, Phrases, WordHash, std::equal_to<>> byThird;
        Phrases twoWords;  // ends at the second word
    };
    using Group = std::unordered_map<std::string, BySecond, WordHash, std::equal_to<>>;
    std::vector<Group> groups_;
};

}  // namespace tone::analysis
