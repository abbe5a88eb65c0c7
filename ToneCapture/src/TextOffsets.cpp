/*
 * Works out whether another application counts text in code points or UTF-16 units, and cuts UTF-8
 * text at offsets in either unit. The two counts differ only when the text has characters beyond
 * U+FFFF, so other texts can confirm a count but not show its unit.
 */
#include "TextOffsets.h"

namespace tone {

UnitEvidence unitShownBy(const std::string& utf8, long count) {
    const long points = textLength(utf8, TextOffsetUnit::codePoints);
    const long units = textLength(utf8, TextOffsetUnit::utf16CodeUnits);
    UnitEvidence evidence;
    evidence.consistent = count == points || count == units;
    // "a" and one character beyond U+FFFF make 2 code points but 3 UTF-16 units, so a count of 3
    // shows UTF-16 and 2 shows code points.
    if (points != units && count == units) evidence.unit = TextOffsetUnit::utf16CodeUnits;
    if (points != units && count == points) evidence.unit = TextOffsetUnit::codePoints;
    return evidence;
}

std::optional<std::size_t> byteOffset(const std::string& utf8, long offset, TextOffsetUnit unit) {
    if (offset < 0) return std::nullopt;
    std::size_t at = 0;
    long counted = 0;
    while (counted < offset) {
        if (at >= utf8.size()) return std::nullopt;
        const auto lead = static_cast<unsigned char>(utf8[at]);
        const std::size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        counted += (unit == TextOffsetUnit::utf16CodeUnits && width == 4) ? 2 : 1;
        at += width;
    }
    // In that text, UTF-16 offset 2 makes counted jump from 1 to 3, so it has no byte position.
    // The second test refuses a last character whose bytes are cut short.
    if (counted != offset || at > utf8.size()) return std::nullopt;  // inside a surrogate pair
    return at;
}

std::optional<TextParts> splitAt(const std::string& utf8, long start, long end,
                                 TextOffsetUnit unit) {
    const auto from = byteOffset(utf8, start, unit);
    const auto to = byteOffset(utf8, end, unit);
    if (!from || !to || *to < *from) return std::nullopt;
    return TextParts{utf8.substr(0, *from), utf8.substr(*from, *to - *from), utf8.substr(*to)};
}

std::optional<TextOffsetUnit> unitShownByWrite(const std::string& written, long grownBy) {
    return unitShownBy(written, grownBy).unit;
}

}  // namespace tone
