/*
 * Two rules: whether a new selection ends the studio, and whether its source allows replacing.
 */
#include "ToneUI/studio/StudioCopy.h"

#include "ToneCore/Text.h"

namespace tone {

bool StudioLifetime::shouldClose(const std::string& selection) const {
    // Trimming serves this test alone: "Hi " still differs from "Hi".
    if (text::trimmed(selection).empty()) return false;
    return selection != original;
}

bool StudioLifetime::canReplace(const std::optional<CaptureContext>& source) {
    return source.has_value();
}

}  // namespace tone
