/*
 * Converts the two text offset units to and from their string names and measures UTF-8 text in
 * either unit.
 */
#include "ToneCapture/AXAccess.h"

#include <QList>
#include <QString>

namespace tone {

std::string_view rawValue(TextOffsetUnit unit) {
    return unit == TextOffsetUnit::utf16CodeUnits ? "utf16CodeUnits" : "codePoints";
}

std::optional<TextOffsetUnit> textOffsetUnitFromRawValue(std::string_view raw) {
    if (raw == "utf16CodeUnits") return TextOffsetUnit::utf16CodeUnits;
    if (raw == "codePoints") return TextOffsetUnit::codePoints;
    return std::nullopt;
}

long textLength(const std::string& utf8, TextOffsetUnit unit) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (unit == TextOffsetUnit::utf16CodeUnits) {
        return static_cast<long>(text.size());
    }
    // Counts a surrogate pair once: an emoji such as U+1F600 is 2 in UTF-16 code units but 1 here.
    return static_cast<long>(text.toUcs4().size());
}

}  // namespace tone
