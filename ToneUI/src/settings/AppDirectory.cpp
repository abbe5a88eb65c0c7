/*
 * Offers the installed apps that are not excluded, sorted by name.
 */
#include "ToneUI/settings/Facilities.h"

#include "ToneUI/settings/AppListLogic.h"

namespace tone {

std::vector<AppCandidate> AppDirectory::candidates(const std::vector<AppCandidate>& installed,
                                                   const std::vector<std::string>& excluding) {
    std::vector<AppCandidate> kept;
    // Bundle IDs must match exactly to be excluded. The installed list is left untouched, and an
    // empty exclusion list keeps every app.
    for (const AppCandidate& candidate : installed)
        if (std::find(excluding.begin(), excluding.end(), candidate.bundleID) == excluding.end())
            kept.push_back(candidate);
    AppListLogic::sortByName(kept,
                             [](const AppCandidate& c) -> const std::string& { return c.name; });
    return kept;
}

}  // namespace tone
