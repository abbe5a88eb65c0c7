#pragma once
// The bytes of a compiled table: arrays one after another, each with its length, aligned to
// eight bytes. A table is written once (when its lists are compiled) and then only read, its
// arrays viewed in place: in memory of its own, or in a file of compiled lists mapped read-only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tone::analysis {

class BlobWriter {
public:
    template <class T>
    void array(std::span<const T> values) {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);
        number(values.size());
        append(values.data(), values.size_bytes());
    }
    template <class T>
    void array(const std::vector<T>& values) {
        array(std::span<const T>(values));
    }
    void text(std::string_view value) { array(std::span<const char>(value.data(), value.size())); }
    void number(std::uint64_t value) { append(&value, sizeof value); }

    std::size_t size() const { return words_.size() * 8; }
    /// The bytes written, in words so that they are aligned.
    std::vector<std::uint64_t> take() { return std::move(words_); }

private:
    void append(const void* bytes, std::size_t size) {
        const std::size_t at = words_.size();
        words_.resize(at + (size + 7) / 8, 0);
        if (size > 0) std::memcpy(words_.data() + at, bytes, size);
    }

    std::vector<std::uint64_t> words_;
};

class BlobReader {
public:
    /// `bytes` must be aligned to eight.
    explicit BlobReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    /// Views the next array; false (and failed) when it runs past the end.
    template <class T>
    bool array(std::span<const T>& out) {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);
        std::uint64_t count = 0;
        if (!number(count) || count > (bytes_.size() - at_) / sizeof(T)) return fail();
        out = std::span<const T>(reinterpret_cast<const T*>(bytes_.data() + at_), count);
        at_ = std::min(bytes_.size(), at_ + (count * sizeof(T) + 7) / 8 * 8);
        return true;
    }
    bool text(std::string_view& out) {
        std::span<const char> chars;
        if (!array(chars)) return false;
        out = std::string_view(chars.data(), chars.size());
        return true;
    }
    bool number(std::uint64_t& out) {
        if (failed_ || bytes_.size() - at_ < 8) return fail();
        std::memcpy(&out, bytes_.data() + at_, 8);
        at_ += 8;
        return true;
    }
    bool failed() const { return failed_; }
    std::size_t position() const { return at_; }

private:
    bool fail() {
        failed_ = true;
        return false;
    }

    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

/// Keeps the bytes a table's views point into alive: its own memory, or a mapped file.
using BlobKeeper = std::shared_ptr<const void>;

/// A blob of the table's own, made from what was written.
inline std::pair<BlobKeeper, std::span<const std::byte>> ownedBlob(BlobWriter& writer) {
    auto words = std::make_shared<const std::vector<std::uint64_t>>(writer.take());
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(words->data()),
                                           words->size() * 8);
    return {std::move(words), bytes};
}

}  // namespace tone::analysis
