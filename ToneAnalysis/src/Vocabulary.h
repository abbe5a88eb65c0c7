#pragma once
// The words of one word list, each stored once and numbered: tables key their entries by these
// numbers, and a text's words are looked up once per table. `VocabularyBuilder` numbers the
// words while a table is compiled; `Vocabulary` views the result in the table's bytes.

#include "Blob.h"
#include "TextScan.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tone::analysis {

class Vocabulary {
public:
    /// The number of a word that is not in the vocabulary.
    static constexpr std::uint32_t none = UINT32_MAX;

    /// The number of `word`, or `none`; `hash` is its `WordHash`.
    std::uint32_t find(std::string_view word, std::size_t hash) const;
    std::uint32_t find(std::string_view word) const { return find(word, WordHash{}(word)); }

    /// The numbers of the first `count` words of `text` (`none` for those not listed).
    void lookUp(const TokenList& text, std::size_t count, std::vector<std::uint32_t>& out) const;

    std::string_view word(std::uint32_t id) const {
        return std::string_view(bytes_.data() + starts_[id], starts_[id + 1] - starts_[id]);
    }
    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }

    /// Views a vocabulary that `VocabularyBuilder::write` wrote; with `check`, false unless
    /// every number in it is within bounds.
    bool read(BlobReader& reader, bool check);

    /// A slot of the table that finds a word's number: a word of up to seven bytes is compared
    /// there, without reading the word list.
    struct Slot {
        std::uint32_t hash;     // the low half of the word's hash
        std::uint32_t entry;    // the word's number + 1; 0: an empty slot
        std::uint64_t letters;  // up to seven bytes of it and their count above; longer: 0xFF above
    };
    /// How a word appears in `Slot::letters`.
    static std::uint64_t lettersOf(std::string_view word) {
        if (word.size() > 7) return std::uint64_t(0xFF) << 56;
        return partialWord(word.data(), word.size()) | std::uint64_t(word.size()) << 56;
    }

private:
    /// `find`, inlined into `lookUp`: a text looks up every word.
    [[gnu::always_inline]] std::uint32_t findInline(std::string_view word, std::size_t hash) const;

    std::span<const char> bytes_;
    std::span<const std::uint32_t> starts_;  // where each word begins in `bytes_`, and the end
    std::span<const Slot> slots_;            // open addressing, a power of two of them
    // Two bits per word, set by its hash: most words of a text that are not listed are told
    // by this small table alone, without a probe among the slots.
    std::span<const std::uint64_t> filter_;
};

class VocabularyBuilder {
public:
    /// The number of `word`, added when new.
    std::uint32_t intern(std::string_view word);
    /// The number of `word`, or `Vocabulary::none`.
    std::uint32_t find(std::string_view word) const;
    std::string_view word(std::uint32_t id) const {
        return std::string_view(bytes_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    std::size_t size() const { return starts_.size() - 1; }

    void write(BlobWriter& writer) const;
    /// The same words numbered anew: word `order[i]` becomes word `i`; `order` lists each once.
    VocabularyBuilder reordered(const std::vector<std::uint32_t>& order) const;

private:
    std::uint32_t find(std::string_view word, std::size_t hash) const;
    void grow();

    std::string bytes_;
    std::vector<std::uint32_t> starts_{0};
    std::vector<std::uint64_t> slots_;
};

}  // namespace tone::analysis
