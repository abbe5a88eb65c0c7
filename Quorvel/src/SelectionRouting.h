#pragma once
// Where a settled selection goes: an open studio first (a different selection ends it, any
// other keeps the lion hidden), then the first-run window (before its last step the lion is
// not told), then the lion.

#include "ToneUI/studio/StudioCopy.h"

#include <optional>
#include <string>

namespace tone {

struct SelectionRoute {
    /// The open studio ends (closed, its lifetime cleared, the lion's selection forgotten).
    bool closeStudio = false;
    /// The lion is told at all.
    bool tellLion = true;
    /// What the lion is told: "" keeps it hidden.
    std::string lionText;

    bool operator==(const SelectionRoute&) const = default;
};

SelectionRoute routeSelection(const std::optional<StudioLifetime>& studio, const std::string& text,
                              bool onboardingBlocks);

}  // namespace tone
