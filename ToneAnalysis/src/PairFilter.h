#pragma once
// A bit per hashed pair of numbers (a node and a word, a phrase group and a word): a clear bit
// says at once that a pair is not in a table, which most pairs a text forms are not, before a
// search among the table's sorted entries.

#include "Blob.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tone::analysis {

class PairFilter {
public:
    /// Writes the filter of the pairs, eight bits or more for each.
    static void write(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs,
                      BlobWriter& writer) {
        std::size_t bits = 1024;
        while (bits < pairs.size() * 8) bits *= 2;
        std::vector<std::uint64_t> words(bits / 64, 0);
        for (const auto& [a, b] : pairs) {
            const std::uint64_t at = place(a, b, bits);
            words[at / 64] |= std::uint64_t(1) << (at % 64);
        }
        writer.array(words);
    }

    /// Views a filter `write` wrote; false unless it holds a power of two of words.
    bool read(BlobReader& reader) {
        if (!reader.array(words_)) return false;
        return !words_.empty() && (words_.size() & (words_.size() - 1)) == 0;
    }

    /// False when the pair is certainly not in the table.
    bool mayHold(std::uint32_t a, std::uint32_t b) const {
        const std::uint64_t at = place(a, b, words_.size() * 64);
        return (words_[at / 64] >> (at % 64)) & 1;
    }

private:
    static std::uint64_t place(std::uint32_t a, std::uint32_t b, std::size_t bits) {
        const std::uint64_t key = (std::uint64_t(a) << 32 | b) * 0x9E3779B97F4A7C15ull;
        return (key >> 32) & (bits - 1);
    }

    std::span<const std::uint64_t> words_;
};

}  // namespace tone::analysis
