#pragma once
// The multi-word phrases of a valence list, by the numbers of their words in the list's
// vocabulary: grouped by their first word (a group) and, within a group, sorted by their
// second word, then their third, so that a pair of words that begins many phrases ("you are",
// "ti ho") costs a search for the next word instead of a comparison with every phrase it
// begins.

#include <cstdint>
#include <span>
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
    void add(std::uint32_t group, std::span<const std::uint32_t> rest, Value value);
    /// Sorts what was added; call once, after the last `add`.
    void finish();
    /// The phrase of `group` that word `at` begins (whose first word the caller has matched),
    /// the longest that ends before word `count`; `words` are the numbers of the text's words.
    Match longestAt(std::uint32_t group, std::span<const std::uint32_t> words, std::size_t at,
                    std::size_t count) const;

private:
    static constexpr std::uint32_t noThird = UINT32_MAX;
    struct Phrase {
        std::uint32_t group, second, third;  // `noThird` for a phrase of two words
        std::uint32_t restBegin, restEnd;    // its words after the first, in `words_`
        std::uint32_t added;                 // the order of `add`
        Value value;
    };
    std::vector<Phrase> phrases_;
    std::vector<std::uint32_t> words_;
    std::uint32_t groups_ = 0;
};

}  // namespace tone::analysis
