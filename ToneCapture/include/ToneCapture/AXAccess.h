#pragma once
// The two small interfaces through which every read and write of another application's text
// goes. SystemAXTarget (AT-SPI) implements both; tests use fakes.

#include "ToneCore/FieldKind.h"
#include "ToneCore/Result.h"
#include "ToneCore/TransformRequest.h"

#include <QRectF>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tone {

/// One user-interface element of another application, kept alive by the handle.
class AXElementObject {
public:
    virtual ~AXElementObject() = default;
    /// True when both handles denote the same element (not merely the same handle object).
    virtual bool sameElement(const AXElementObject& other) const = 0;
};
using AXElement = std::shared_ptr<const AXElementObject>;

/// A selected range in the offset unit of the element's toolkit.
struct TextRange {
    long location = 0;
    long length = 0;
    bool operator==(const TextRange&) const = default;
};

/// How a toolkit counts text offsets: Qt in UTF-16 code units, ATK-based toolkits (GTK,
/// Gecko, Chromium) in code points.
enum class TextOffsetUnit { utf16CodeUnits, codePoints };

std::string_view rawValue(TextOffsetUnit unit);
std::optional<TextOffsetUnit> textOffsetUnitFromRawValue(std::string_view raw);

/// Length of a UTF-8 text in the given unit.
long textLength(const std::string& utf8, TextOffsetUnit unit);

class AXReading {
public:
    virtual ~AXReading() = default;
    virtual Result<std::optional<AXElement>, CaptureError> focusedElement() = 0;
    virtual Result<std::optional<std::string>, CaptureError> selectedText(const std::optional<AXElement>& element) = 0;
    /// The selected range's rectangle in Qt's logical screen coordinates (top-left origin).
    virtual Result<std::optional<QRectF>, CaptureError> selectionBounds(const std::optional<AXElement>& element) = 0;
    virtual Result<std::optional<AXFieldSignature>, CaptureError> fieldSignature(const std::optional<AXElement>& element) = 0;
};

class AXWriting {
public:
    virtual ~AXWriting() = default;
    /// Writes the text over the element's selection; false when the element refused.
    virtual Result<bool, CaptureError> setSelectedText(const std::string& text, const AXElement& element) = 0;
    virtual Result<std::optional<TextRange>, CaptureError> selectedRange(const AXElement& element) = 0;
    virtual Result<bool, CaptureError> setSelectedRange(long location, long length, const AXElement& element) = 0;
    /// The unit in which this element counts offsets and lengths.
    virtual TextOffsetUnit offsetUnit(const AXElement& element) = 0;
};

}  // namespace tone
