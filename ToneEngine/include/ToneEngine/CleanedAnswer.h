#pragma once
// A model's answer that arrives piece by piece, with its whole text so far cleaned as
// stripPreamble cleans a whole text (a chatty first line removed when a non-blank rest
// follows it), each piece looked at once: no copy of what came before per piece.

#include <cstddef>
#include <optional>
#include <string_view>

#include "ToneCore/TextSoFar.h"

namespace tone {

class CleanedAnswer {
public:
    void append(std::string_view piece);

    /// Whether nothing has arrived (before cleaning).
    bool empty() const { return raw_.size() == 0; }

    /// stripPreamble of everything appended so far, for valid UTF-8 (an invalid byte is kept
    /// as it came where stripPreamble would write U+FFFD).
    TextSoFar text() const;

    /// Bytes allocated for the answer so far.
    std::size_t reservedBytes() const { return raw_.reservedBytes(); }

private:
    enum class Opening { undecided, chatty, plain };

    void decideOpening();
    void findLineFeed();
    void scanRest();

    GrowingText raw_;
    Opening opening_ = Opening::undecided;
    std::size_t scanned_ = 0;  // bytes searched for the first line feed
    std::optional<std::size_t> lineFeed_;
    std::size_t decoded_ = 0;               // bytes of the rest read as whole characters
    std::optional<std::size_t> restBegin_;  // the rest's first non-blank character
    std::size_t restEnd_ = 0;               // the end of its last non-blank character
};

}  // namespace tone
