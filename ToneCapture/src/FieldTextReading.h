#pragma once
// Reading what a focused field shows, as the paste check needs it: the text before the caret
// in the object that holds the caret (web content puts each paragraph of an editable area into
// an embedded object, U+FFFC in its parent's text), and the field's whole text with every
// embedded object read in its place. Gecko's padding after characters beyond U+FFFF is removed,
// as the capture path removes it.

#include "ToneCapture/PasteboardStrategies.h"

#include <memory>
#include <optional>
#include <string>

namespace tone {

/// One text object of another application, as the reading asks it.
class TextObjectReading {
public:
    struct Text {
        std::string text;
        long count = 0;  // the toolkit's character count of `text`
    };

    virtual ~TextObjectReading() = default;
    /// The whole text with its character count; nothing when either read fails.
    virtual std::optional<Text> text() = 0;
    /// The caret's offset; negative when the caret is not in this object.
    virtual std::optional<long> caret() = 0;
    /// The object embedded at `offset` of this text; nothing when it cannot be read.
    virtual std::unique_ptr<TextObjectReading> embeddedAt(long offset) = 0;
    /// The unit the toolkit counts in, where the text does not show it.
    virtual TextOffsetUnit unit() const = 0;
};

/// Bounds of a reading, so that a huge document cannot hold the main thread.
struct FieldTextLimits {
    int depth = 8;      // objects embedded in objects
    int objects = 300;  // objects read for the whole text
};

/// What `focused` shows; nothing when any part cannot be read.
std::optional<FieldText> readFieldText(TextObjectReading& focused, FieldTextLimits limits = {});

}  // namespace tone
