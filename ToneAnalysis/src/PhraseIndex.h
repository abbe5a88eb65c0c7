#pragma once
// The multi-word phrases of a valence list, by the numbers of their words in the list's
// vocabulary: grouped by their first word (a group) and, within a group, sorted by their
// second word, then their third, so that a pair of words that begins many phrases ("you are",
// "ti ho") costs a search for the next word instead of a comparison with every phrase it
// begins. `PhraseIndex::Builder` collects them while a table is compiled.

#include "Blob.h"
#include "PairFilter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tone::analysis {

class PhraseIndex {
public:
    class Builder;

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

    /// The phrase of `group` that word `at` begins (whose first word the caller has matched),
    /// the longest that ends before word `count`; `words` are the numbers of the text's words.
    Match longestAt(std::uint32_t group, std::span<const std::uint32_t> words, std::size_t at,
                    std::size_t count) const;

    std::size_t groups() const { return groupBegin_.empty() ? 0 : groupBegin_.size() - 1; }

    /// Views phrases a builder wrote; with `check`, false unless every number in it is within
    /// bounds.
    bool read(BlobReader& reader, bool check);

private:
    static constexpr std::uint32_t noThird = UINT32_MAX;
    static constexpr std::uint32_t directiveFlag = 0x80000000u;
    struct Phrase {
        std::uint32_t second, third;  // `noThird` for a phrase of two words
        std::uint32_t restBegin;      // its words after the first, in `words_`
        std::uint32_t restEnd;        // and their end, with `directiveFlag`
    };

    PairFilter seconds_;                         // the (group, second word) pairs
    std::span<const std::uint32_t> groupBegin_;  // each group's phrases, and the end
    std::span<const Phrase> phrases_;  // by group, second and third word; then longest first
    std::span<const double> values_;   // each phrase's valence
    std::span<const std::uint32_t> words_;
};

class PhraseIndex::Builder {
public:
    /// A new, empty group, for the phrases of one first word.
    std::uint32_t newGroup();
    /// Adds a phrase to a group: `rest` are its words after the first (one at least). Longer
    /// phrases are tried first; among phrases of one length, the one added first.
    void add(std::uint32_t group, std::span<const std::uint32_t> rest, Value value);

    void write(BlobWriter& writer) const;
    /// Numbers the words anew: word w becomes word `newNumber[w]`.
    void renumber(const std::vector<std::uint32_t>& newNumber);
    std::uint32_t groupCount() const { return groups_; }
    /// Every phrase's group and second word.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> groupSeconds() const;

private:
    struct Added {
        std::uint32_t group, second, third, restBegin, restEnd;
        Value value;
    };
    std::vector<Added> phrases_;
    std::vector<std::uint32_t> words_;
    std::uint32_t groups_ = 0;
};

}  // namespace tone::analysis
