#pragma once
// The words of one word list, each stored once and numbered: tables key their entries by these
// numbers, and a text's words are looked up once per table.

#include "TextScan.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tone::analysis {

class Vocabulary {
public:
    /// The number of a word that is not in the vocabulary.
    static constexpr std::uint32_t none = UINT32_MAX;

    /// The number of `word`, added when new.
    std::uint32_t intern(std::string_view word);
    /// The number of `word`, or `none`; `hash` is its `WordHash`.
    std::uint32_t find(std::string_view word, std::size_t hash) const;
    std::uint32_t find(std::string_view word) const { return find(word, WordHash{}(word)); }

    /// The numbers of the first `count` words of `text` (`none` for those not listed).
    void lookUp(const TokenList& text, std::size_t count, std::vector<std::uint32_t>& out) const;

    std::string_view word(std::uint32_t id) const {
        return std::string_view(bytes_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    std::size_t size() const { return hashes_.size(); }

    /// Gives back the room kept for growth.
    void shrink();

private:
    void grow();

    std::string bytes_;                     // every word, one after another
    std::vector<std::uint32_t> starts_{0};  // where each word begins in `bytes_`, and the end
    std::vector<std::uint32_t> hashes_;     // the low bits of each word's hash
    std::vector<std::uint32_t> slots_;      // open addressing: a word's number + 1, or 0
};

}  // namespace tone::analysis
