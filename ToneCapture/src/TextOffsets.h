#pragma once
// Offsets of another application's text, checked against the text itself: toolkits do not
// always count in the unit their name suggests (LibreOffice's GTK plug-in counts UTF-16 units).

#include "ToneCapture/AXAccess.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tone {

/// What a text and the character count its toolkit reports for it say about the offset unit.
struct UnitEvidence {
    bool consistent = false;             // the count fits the text in at least one unit
    std::optional<TextOffsetUnit> unit;  // set when only one unit fits
};

UnitEvidence unitShownBy(const std::string& utf8, long count);

/// The byte position of an offset counted in `unit`; nothing beyond the end or inside a character.
std::optional<std::size_t> byteOffset(const std::string& utf8, long offset, TextOffsetUnit unit);

/// The text cut at two offsets: before, between and after.
struct TextParts {
    std::string before;
    std::string between;
    std::string after;
};
std::optional<TextParts> splitAt(const std::string& utf8, long start, long end,
                                 TextOffsetUnit unit);

/// The unit shown by a write: the field's count grew by `grownBy` units for the written text.
std::optional<TextOffsetUnit> unitShownByWrite(const std::string& written, long grownBy);

}  // namespace tone
