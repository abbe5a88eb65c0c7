/*
 * Numbers the words of a list and finds a word's number again by its hash.
 * `VocabularyBuilder::intern` collects the words in a half-empty hash table, and `write` then lays
 * out new slots and a bit filter from the finished list. `Vocabulary::read` views those arrays in
 * place. A lookup asks the filter first, then walks the slots from the hash's low bits until it
 * meets the word or an empty slot. Both sides must therefore agree on the hash, on `filterBits`,
 * on `lettersOf` and on the order of the arrays.
 */
#include "Vocabulary.h"

#include <cstring>

namespace tone::analysis {
namespace {

// Packs the hash's low half above the number plus one, so that word 0 still differs from an empty
// slot: number 0 with hash 0xABCD gives 0x0000ABCD00000001.
std::uint64_t slotOf(std::uint32_t id, std::size_t hash) {
    return std::uint64_t(std::uint32_t(hash)) << 32 | (std::uint64_t(id) + 1);
}

// Whether two words are equal: most are short, and comparing them here beats calling memcmp.
bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The word number in an occupied slot whose hash matches, or none.
template <class Word>
std::uint32_t probe(std::span<const std::uint64_t> slots, std::string_view word, std::size_t hash,
                    Word wordOf) {
    if (slots.empty()) return Vocabulary::none;
    const std::size_t mask = slots.size() - 1;
    const auto high = std::uint32_t(hash);
    // The walk has no other bound, so it needs at least one empty slot and a power of two of them;
    // `intern` keeps half of them empty.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = slots[slot];
        if (entry == 0) return Vocabulary::none;
        const auto id = std::uint32_t(entry) - 1;
        if (std::uint32_t(entry >> 32) == high && same(wordOf(id), word)) return id;
    }
}

}  // namespace

namespace {

// The filter word and the two bits in it that a word's hash sets, in a filter of `words`
// words: both bits in one word, so that a look costs one read.
struct FilterBits {
    std::size_t word;
    std::uint64_t bits;
};
// `words` must be a power of two, since the index is cut by a mask. The two bits may coincide, in
// which case a word sets just one. Stored filters depend on these shifts and the multiplier, so
// changing them makes filters already written reject listed words.
FilterBits filterBits(std::size_t hash, std::size_t words) {
    const std::uint64_t h = std::uint64_t(hash) * 0x9E3779B97F4A7C15ull;
    return {std::size_t(h >> 40) & (words - 1),
            std::uint64_t(1) << ((h >> 20) & 63) | std::uint64_t(1) << ((h >> 26) & 63)};
}

}  // namespace

inline std::uint32_t Vocabulary::findInline(std::string_view word, std::size_t hash) const {
    if (slots_.empty()) return none;
    const auto [at, bits] = filterBits(hash, filter_.size());
    // A listed word has set both bits, so a missing bit settles the matter; bits set by other
    // words can let an unlisted word through to the slots.
    if ((filter_[at] & bits) != bits) return none;
    const std::uint64_t letters = lettersOf(word);
    const bool inSlot = word.size() <= 7;
    const std::size_t mask = slots_.size() - 1;
    const auto high = std::uint32_t(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.entry == 0) return none;
        // Words longer than seven bytes share one `letters` value, so for them a match here says
        // only that the hash half agrees and the bytes must still be compared.
        if (slot.hash != high || slot.letters != letters) continue;
        if (inSlot || same(this->word(slot.entry - 1), word)) return slot.entry - 1;
    }
}

std::uint32_t Vocabulary::find(std::string_view word, std::size_t hash) const {
    return findInline(word, hash);
}

void Vocabulary::lookUp(const TokenList& text, std::size_t count,
                        std::vector<std::uint32_t>& out) const {
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = findInline(text.word(i), text.hashes[i]);
}

bool Vocabulary::read(BlobReader& reader, bool check) {
    // The arrays come in the order `write` stores them. The filter's size is tested even without
    // `check`, because `filterBits` subtracts one from it and masks with the result.
    if (!reader.array(bytes_) || !reader.array(starts_) || !reader.array(slots_) ||
        !reader.array(filter_) || filter_.empty() || (filter_.size() & (filter_.size() - 1)) != 0)
        return false;
    if (!check) return true;
    // A first start of 0, a last one within the bytes and no step backwards together keep each
    // word's view inside `bytes_`.
    if (starts_.empty() || starts_[0] != 0 || starts_.back() > bytes_.size()) return false;
    for (std::size_t i = 1; i < starts_.size(); ++i)
        if (starts_[i] < starts_[i - 1]) return false;
    // A power of two of slots, at least one of them empty so that every search ends.
    if ((slots_.size() & (slots_.size() - 1)) != 0) return false;
    std::size_t used = 0;
    for (const Slot& slot : slots_)
        if (slot.entry != 0 && (++used, slot.entry - 1 >= size())) return false;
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
    // Grows before the table would be more than half full: 64 slots take 32 words and the 33rd
    // doubles them. It also makes the first slots, as an empty table fails this test.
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

// Places each word again by its hash under the wider mask. The words are distinct, so finding a
// free slot needs no comparison.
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
    // At most six of ten slots used: a word that is not listed is told in a probe or two.
    std::size_t count = 8;
    while (count * 3 < size() * 5 + 3) count *= 2;
    // Four words fit eight slots, as 8 * 3 = 24 reaches 4 * 5 + 3 = 23; a fifth asks for 28 and
    // doubles them to 16.
    std::vector<Vocabulary::Slot> slots(count, Vocabulary::Slot{0, 0, 0});
    for (std::uint32_t id = 0; id < size(); ++id) {
        const std::string_view text = word(id);
        const std::size_t hash = WordHash{}(text);
        std::size_t at = hash & (count - 1);
        while (slots[at].entry != 0) at = (at + 1) & (count - 1);
        slots[at] = {std::uint32_t(hash), id + 1, Vocabulary::lettersOf(text)};
    }
    writer.array(slots);
    std::size_t bits = 512;
    while (bits < size() * 16) bits *= 2;
    // `bits` stays a power of two, hence so does the number of filter words; 33 words need 528
    // bits and get 1024, in 16 filter words.
    std::vector<std::uint64_t> filter(bits / 64, 0);
    for (std::uint32_t id = 0; id < size(); ++id) {
        const auto [at, set] = filterBits(WordHash{}(word(id)), filter.size());
        filter[at] |= set;
    }
    writer.array(filter);
}

// A number repeated in `order` would add nothing the second time, and the words after it would get
// lower numbers than their places.
VocabularyBuilder VocabularyBuilder::reordered(const std::vector<std::uint32_t>& order) const {
    VocabularyBuilder out;
    for (std::uint32_t old : order) out.intern(word(old));
    return out;
}

}  // namespace tone::analysis
