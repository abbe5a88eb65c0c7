#pragma once
// Reading the selected text of an AT-SPI text object exactly: offsets checked against the
// caret and the toolkit's known counting, embedded objects (U+FFFC, web content's paragraphs
// and links) followed into the children that hold the selection, and Gecko's padding removed.

#include "AtspiSupport.h"

#include "ToneCore/Result.h"
#include "ToneCore/TransformRequest.h"

#include <string>

namespace tone::atspi {

struct SelectedText {
    enum class Kind {
        /// No selection.
        none,
        /// `text` is exactly what is selected.
        text,
        /// A selection whose offsets or parts cannot be verified: left to the clipboard.
        unverifiable,
    };
    Kind kind = Kind::none;
    std::string text;
};

Result<SelectedText, CaptureError> readSelectedText(AtspiAccessible* object, TextOffsetUnit unit);

/// The U+FFFC that stands for an embedded object in a text object's text.
inline constexpr std::string_view objectReplacementCharacter = "\xEF\xBF\xBC";

}  // namespace tone::atspi
