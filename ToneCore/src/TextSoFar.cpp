/*
 * Holds growing text in chunks that double in size, so appending never moves bytes already stored.
 * A TextSoFar is a handle on the range from begin_ to end_ of a shared store, and str() copies
 * that range out. take() empties the store instead when no other handle shares it. Dropping
 * control characters is a flag on the handle, applied when the text is read, so the stored bytes
 * stay complete.
 */
#include "ToneCore/TextSoFar.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ostream>

namespace tone {

namespace detail {
namespace {

// Chunk i holds firstChunkBytes << i bytes and starts where the chunks before it end.
std::size_t chunkIndex(std::size_t position) {
    // In units of firstChunkBytes, position 0 gives bit_width(1) - 1 = 0, positions 1 and 2 give
    // index 1, and position 3 gives bit_width(4) - 1 = 2, in step with chunkStart.
    return static_cast<std::size_t>(std::bit_width(position / TextStore::firstChunkBytes + 1)) - 1;
}

std::size_t chunkStart(std::size_t index) {
    // The sizes before a chunk add up to a power of two less one: chunk 3 starts after 1 + 2 + 4 =
    // 7 units.
    return TextStore::firstChunkBytes * ((std::size_t{1} << index) - 1);
}

std::size_t chunkBytes(std::size_t index) {
    return TextStore::firstChunkBytes << index;
}

}  // namespace

void TextStore::append(std::string_view piece) {
    while (!piece.empty()) {
        const std::size_t index = chunkIndex(size_);
        if (!chunks_[index]) {
            // Left uninitialised: the pages of a large chunk are only touched as text arrives.
            chunks_[index].reset(new char[chunkBytes(index)]);
            reserved_ += chunkBytes(index);
        }
        const std::size_t offset = size_ - chunkStart(index);
        // A piece that crosses a chunk's end is split here, and the next round continues at the
        // start of the following chunk.
        const std::size_t n = std::min(piece.size(), chunkBytes(index) - offset);
        std::memcpy(chunks_[index].get() + offset, piece.data(), n);
        size_ += n;
        piece.remove_prefix(n);
    }
}

char TextStore::at(std::size_t position) const {
    const std::size_t index = chunkIndex(position);
    return chunks_[index][position - chunkStart(index)];
}

void TextStore::copy(std::size_t begin, std::size_t end, std::string& out) const {
    while (begin < end) {
        const std::size_t index = chunkIndex(begin);
        const std::size_t offset = begin - chunkStart(index);
        const std::size_t n = std::min(end - begin, chunkBytes(index) - offset);
        out.append(chunks_[index].get() + offset, n);
        begin += n;
    }
}

void TextStore::moveOut(std::size_t begin, std::size_t end, std::string& out) {
    // Chunks fill in order, so the first empty slot ends the walk. Each chunk is freed straight
    // after its part is copied, which keeps the old and new text from both being held in full.
    // Chunks outside the range are freed as well.
    for (std::size_t index = 0; index < chunkSlots && chunks_[index]; ++index) {
        const std::size_t first = chunkStart(index);
        const std::size_t last = std::min(first + chunkBytes(index), size_);
        if (begin < last && end > first) {
            const std::size_t from = std::max(begin, first);
            out.append(chunks_[index].get() + (from - first), std::min(end, last) - from);
        }
        chunks_[index].reset();
    }
    size_ = 0;
    reserved_ = 0;
}

}  // namespace detail

TextSoFar::TextSoFar(std::string_view text) {
    auto store = std::make_shared<detail::TextStore>();
    store->append(text);
    store_ = std::move(store);
    end_ = text.size();
}

std::string TextSoFar::str() const {
    std::string out;
    if (!store_) return out;
    out.reserve(size());
    store_->copy(begin_, end_, out);
    if (withoutControls_) std::erase_if(out, isStrippedControl);
    return out;
}

std::string TextSoFar::take() && {
    // Emptying a shared store would pull the text from under the other holders, so a shared one is
    // copied.
    if (!isOnlyHandle()) {
        std::string copied = str();
        *this = TextSoFar();
        return copied;
    }
    std::string out;
    out.reserve(size());
    store_->moveOut(begin_, end_, out);
    if (withoutControls_) std::erase_if(out, isStrippedControl);
    *this = TextSoFar();
    return out;
}

bool TextSoFar::isOnlyHandle() const {
    return store_ && store_.use_count() == 1;
}

bool TextSoFar::empty() const {
    // A range with bytes in it can still be empty once its control characters are stripped, so the
    // filtered text has to be built to know.
    return withoutControls_ ? str().empty() : size() == 0;
}

TextSoFar TextSoFar::withoutControlCharacters() const {
    TextSoFar filtered = *this;
    filtered.withoutControls_ = true;
    return filtered;
}

void PrintTo(const TextSoFar& text, std::ostream* out) {
    *out << '"' << text.str() << '"';
}

GrowingText::GrowingText() : store_(std::make_shared<detail::TextStore>()) {}

TextSoFar GrowingText::range(std::size_t begin, std::size_t end) const {
    return TextSoFar(store_, begin, end);
}

}  // namespace tone
