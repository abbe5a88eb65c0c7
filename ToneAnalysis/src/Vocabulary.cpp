#include "Vocabulary.h"

namespace tone::analysis {

std::uint32_t Vocabulary::find(std::string_view word, std::size_t hash) const {
    if (slots_.empty()) return none;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = slots_[slot];
        if (entry == 0) return none;
        if (hashes_[entry - 1] == std::uint32_t(hash) && this->word(entry - 1) == word)
            return entry - 1;
    }
}

std::uint32_t Vocabulary::intern(std::string_view word) {
    const std::size_t hash = WordHash{}(word);
    if (const std::uint32_t found = find(word, hash); found != none) return found;
    if ((size() + 1) * 2 > slots_.size()) grow();
    const auto id = std::uint32_t(size());
    bytes_.append(word);
    starts_.push_back(std::uint32_t(bytes_.size()));
    hashes_.push_back(std::uint32_t(hash));
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = id + 1;
    return id;
}

void Vocabulary::grow() {
    std::vector<std::uint32_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < size(); ++id) {
        // Only the low bits of the hash are kept; the table never outgrows them.
        std::size_t slot = hashes_[id] & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = id + 1;
    }
    slots_ = std::move(slots);
}

void Vocabulary::lookUp(const TokenList& text, std::size_t count,
                        std::vector<std::uint32_t>& out) const {
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = find(text.word(i), text.hashes[i]);
}

void Vocabulary::shrink() {
    bytes_.shrink_to_fit();
    starts_.shrink_to_fit();
    hashes_.shrink_to_fit();
}

}  // namespace tone::analysis
