#pragma once
// What the studio's sections show for a model state, as plain values: the conversation strip,
// the result heading and the action bar's enabled states. The widgets only draw these.

#include "ToneUI/studio/StudioModel.h"

#include <optional>
#include <string>

namespace tone::StudioPresentation {

struct Strip {
    /// "Replying to" with the reply arrow and the drop button; else "No conversation read".
    bool conversationInUse = false;
    std::string text;
    bool operator==(const Strip&) const = default;
};

/// The strip for the model's "Context" rationale row; none without one.
std::optional<Strip> strip(const StudioModel& model);

struct Heading {
    bool spinner = false;
    bool stepper = false;
    bool editedNote = false;
    /// The error line replaces the draft editor.
    bool errorLine = false;
    bool operator==(const Heading&) const = default;
};

Heading heading(const StudioModel& model);

struct Actions {
    bool copy = false;
    bool collapse = false;
    bool refresh = false;
    bool replace = false;
    /// The tooltip of "Replace text"; empty for none.
    std::string replaceHelp;
    bool operator==(const Actions&) const = default;
};

/// Copy and Replace wait while a rewrite streams, so half a rewrite is never written into
/// the user's message or recorded; Refresh and Collapse always work.
Actions actions(const StudioResult& result, bool canReplace);

}  // namespace tone::StudioPresentation
