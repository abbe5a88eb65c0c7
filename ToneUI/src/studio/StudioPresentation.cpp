/*
 * Derives from the model and its result what the studio shows and enables; nothing is stored, so
 * callers ask again after a change.
 */
#include "ToneUI/studio/StudioPresentation.h"

#include "ToneUI/studio/StudioCopy.h"

#include <algorithm>

namespace tone::StudioPresentation {

std::optional<Strip> strip(const StudioModel& model) {
    const auto rows = model.rationale();
    const auto row =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.label == "Context"; });
    // Without a Context row there is no strip; a row without an effective context still gives one,
    // with its flag false.
    if (row == rows.end()) return std::nullopt;
    return Strip{model.effectiveContext().has_value(), row->value};
}

Heading heading(const StudioModel& model) {
    return Heading{model.result().isGenerating(), model.attempts().canNavigate(),
                   model.isDraftDirty(), model.result().asFailed() != nullptr};
}

Actions actions(const StudioResult& result, bool canReplace) {
    const bool streaming = result.isGenerating();
    Actions actions{!streaming, true, true, canReplace && !streaming, {}};
    // During streaming replacing is off without an explanation, since that passes by itself.
    if (!canReplace) actions.replaceHelp = std::string(StudioCopy::replaceUnavailableHelp);
    return actions;
}

}  // namespace tone::StudioPresentation
