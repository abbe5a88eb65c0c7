#pragma once
// The whole text so far of an answer that grows at its end, handed on without copying it.
//
// A writer appends to a GrowingText; a TextSoFar is a cheap handle on a range of what was
// written, taken at one moment: copying it or passing it through a stream costs the same for
// one byte as for five megabytes, and only `str()` copies the text out. So a streamed answer
// costs what each piece adds, not a copy of everything so far per piece.
//
// The text lives in chunks that never move (each twice the size of the one before), so a
// reader copies out its range while the writer goes on appending beyond it. A TextSoFar must
// reach another thread through a synchronising hand-off, such as a Stream.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace tone {

namespace detail {

class TextStore {
public:
    static constexpr std::size_t firstChunkBytes = 256;
    static constexpr std::size_t chunkSlots = 48;

    void append(std::string_view piece);
    std::size_t size() const { return size_; }
    char at(std::size_t position) const;
    void copy(std::size_t begin, std::size_t end, std::string& out) const;
    /// Copies [begin, end) out and frees each chunk once it is copied, leaving the store empty:
    /// the text is never held twice over.
    void moveOut(std::size_t begin, std::size_t end, std::string& out);
    /// Bytes allocated for the chunks so far.
    std::size_t reservedBytes() const { return reserved_; }

private:
    std::array<std::unique_ptr<char[]>, chunkSlots> chunks_;
    std::size_t size_ = 0;
    std::size_t reserved_ = 0;
};

}  // namespace detail

class TextSoFar {
public:
    TextSoFar() = default;
    /// A finished text, copied once into a store of its own.
    TextSoFar(std::string_view text);  // NOLINT(google-explicit-constructor)
    TextSoFar(const std::string& text) : TextSoFar(std::string_view(text)) {}
    TextSoFar(const char* text) : TextSoFar(std::string_view(text)) {}

    /// Bytes in the range, as written (control characters included).
    std::size_t size() const { return end_ - begin_; }
    bool empty() const;

    /// The text, copied out.
    std::string str() const;

    /// The text, handed over: when this is the only handle on its text, the text's memory is
    /// released as it is copied out, so a long answer is not held twice; otherwise a copy, as
    /// str(). The handle is empty afterwards. Handles dropped on other threads must have been
    /// dropped before a synchronising hand-off that reached this one (a Stream's next element
    /// or its end), as every handle that travels through a Stream is.
    std::string take() &&;

    /// Whether no other handle shares this text, so that take() need not copy it.
    bool isOnlyHandle() const;

    /// The same text read without C0 control characters other than tab, line feed and
    /// carriage return: a NUL in a rewrite would cut the document it is written into.
    TextSoFar withoutControlCharacters() const;

    /// Same text when read.
    bool operator==(const TextSoFar& other) const { return str() == other.str(); }
    friend void PrintTo(const TextSoFar& text, std::ostream* out);

private:
    friend class GrowingText;
    TextSoFar(std::shared_ptr<detail::TextStore> store, std::size_t begin, std::size_t end)
        : store_(std::move(store)), begin_(begin), end_(end) {}

    // Shared and only read while shared; the only handle left may empty it (take).
    std::shared_ptr<detail::TextStore> store_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool withoutControls_ = false;
};

/// The writing side: one thread appends; the handles it gives out never see later appends.
class GrowingText {
public:
    GrowingText();

    void append(std::string_view piece) { store_->append(piece); }
    std::size_t size() const { return store_->size(); }
    char at(std::size_t position) const { return store_->at(position); }

    /// Everything written so far.
    TextSoFar whole() const { return range(0, size()); }
    /// The bytes [begin, end) written so far.
    TextSoFar range(std::size_t begin, std::size_t end) const;

    /// Bytes allocated for the text so far: at most about twice what was written.
    std::size_t reservedBytes() const { return store_->reservedBytes(); }

private:
    std::shared_ptr<detail::TextStore> store_;
};

/// Whether a byte is a C0 control character that a rewrite must not carry: every one but
/// tab, line feed and carriage return.
constexpr bool isStrippedControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && u != '\t' && u != '\n' && u != '\r';
}

}  // namespace tone
