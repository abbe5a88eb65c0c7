#include "Vocabulary.h"

namespace tone::analysis {
namespace {

std::uint64_t slotOf(std::uint32_t id, std::size_t hash) {
    return std::uint64_t(std::uint32_t(hash)) << 32 | (std::uint64_t(id) + 1);
}

// The word number in an occupied slot whose hash matches, or none.
template <class Word>
std::uint32_t probe(std::span<const std::uint64_t> slots, std::string_view word, std::size_t hash,
                    Word wordOf) {
    if (slots.empty()) return Vocabulary::none;
    const std::size_t mask = slots.size() - 1;
    const auto high = std::uint32_t(hash);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = slots[slot];
        if (entry == 0) return Vocabulary::none;
        const auto id = std::uint32_t(entry) - 1;
        if (std::uint32_t(entry >> 32) == high && wordOf(id) == word) return id;
    }
}

}  // namespace

std::uint32_t Vocabulary::find(std::string_view word, std::size_t hash) const {
    return probe(slots_, word, hash, [this](std::uint32_t id) { return this->word(id); });
}

void Vocabulary::lookUp(const TokenList& text, std::size_t count,
                        std::vector<std::uint32_t>& out) const {
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = find(text.word(i), text.hashes[i]);
}

bool Vocabulary::read(BlobReader& reader, bool check) {
    if (!reader.array(bytes_) || !reader.array(starts_) || !reader.array(slots_)) return false;
    if (!check) return true;
    if (starts_.empty() || starts_[0] != 0 || starts_.back() > bytes_.size()) return false;
    for (std::size_t i = 1; i < starts_.size(); ++i)
        if (starts_[i] < starts_[i - 1]) return false;
    // A power of two of slots, at least one of them empty so that every search ends.
    if ((slots_.size() & (slots_.size() - 1)) != 0) return false;
    std::size_t used = 0;
    for (std::uint64_t slot : slots_)
        if (slot != 0 && (++used, std::uint32_t(slot) - 1 >= size())) return false;
    return slots_.empty() ? size() == 0 : used < slots_.size();
}

std::uint32_t VocabularyBuilder::find(std::string_view word, std::size_t hash) const {
    return probe(slots_, word, hash, [this](std::uint32_t id) { return this->word(id); });
}

std::uint32_t VocabularyBuilder::find(std::string_view word) const {
    return find(word, WordHash{}(word));
}

std::uint32_t VocabularyBuilder::intern(std::string_view word) {
    const std::size_t hash = WordHash{}(word);
    if (const std::uint32_t found = find(word, hash); found != Vocabulary::none) return found;
    if ((size() + 1) * 2 > slots_.size()) grow();
    const auto id = std::uint32_t(size());
    bytes_.append(word);
    starts_.push_back(std::uint32_t(bytes_.size()));
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = slotOf(id, hash);
    return id;
}

void VocabularyBuilder::grow() {
    std::vector<std::uint64_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < size(); ++id) {
        const std::size_t hash = WordHash{}(word(id));
        std::size_t slot = hash & mask;
        while (slots[slot] != 0) slot = (slot + 1) & mask;
        slots[slot] = slotOf(id, hash);
    }
    slots_ = std::move(slots);
}

void VocabularyBuilder::write(BlobWriter& writer) const {
    writer.array(std::span<const char>(bytes_.data(), bytes_.size()));
    writer.array(starts_);
    writer.array(slots_);
}

}  // namespace tone::analysis
