#pragma once
// Checking the selection offsets that a toolkit reports before trusting them, and the
// padding some toolkits put into text read through accessibility.

#include <optional>
#include <string>
#include <string_view>

namespace tone {

/// How a toolkit counts the offsets of its selection.
enum class SelectionCounting {
    /// Selection, caret and text are counted alike.
    exact,
    /// Chromium: the selection's offsets come one unit early for each character beyond U+FFFF
    /// before them, while the caret and the text are counted right.
    chromiumAstralShift,
};

SelectionCounting selectionCountingForToolkit(std::string_view toolkitName);

struct OffsetRange {
    long start = 0;
    long end = 0;
    bool operator==(const OffsetRange&) const = default;
};

/// The true selection in code points of `text` (the element's whole text), or nothing when
/// the reported offsets cannot be explained: a caret (when known, not negative) that touches
/// neither end nor an embedded object (U+FFFC) inside, or a shift that leaves more than one
/// answer.
std::optional<OffsetRange> verifiedSelection(std::u32string_view text, OffsetRange reported,
                                             long caret, SelectionCounting counting);

/// Whether the caret, when known, is at one end of the selection.
bool caretTouches(OffsetRange selection, long caret);

/// Removes the U+FEFF that Gecko puts after every character beyond U+FFFF in text read
/// through accessibility (it keeps its offsets in UTF-16 units that way).
std::string withoutAstralPadding(std::string_view utf8);

/// Code points of a UTF-8 text, a leading U+FEFF included (QString drops it as a byte-order mark).
std::u32string decodeUtf8(std::string_view utf8);
std::string encodeUtf8(char32_t character);

}  // namespace tone
