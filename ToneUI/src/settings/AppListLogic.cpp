/*
 * Edits the app filter held in the settings and tracks which app is selected. Each operation reads
 * the filter afresh and writes changes back through the settings, so the selection, stored as a
 * bundle ID, is separate from the filter.
 */
#include "ToneUI/settings/AppListLogic.h"

namespace tone {

// Sorts a copy, so the stored order does not change.
std::vector<FilteredApp> AppListLogic::sortedApps() const {
    std::vector<FilteredApp> apps = settings_.appFilter().apps;
    sortByName(apps, [](const FilteredApp& app) -> const std::string& { return app.name; });
    return apps;
}

std::vector<AppCandidate> AppListLogic::candidates(
    const std::vector<AppCandidate>& installed) const {
    std::vector<std::string> listed;
    for (const FilteredApp& app : settings_.appFilter().apps) listed.push_back(app.bundleID);
    return AppDirectory::candidates(installed, listed);
}

// An app already listed is only selected. Its entry keeps its enabled state, so adding it again
// does not turn a disabled app back on.
void AppListLogic::add(const AppCandidate& candidate) {
    const auto& apps = settings_.appFilter().apps;
    const bool listed = std::any_of(apps.begin(), apps.end(), [&](const FilteredApp& app) {
        return app.bundleID == candidate.bundleID;
    });
    if (!listed)
        settings_.updateAppFilter([&](AppFilter& filter) {
            filter.setEnabled(true, candidate.bundleID, candidate.name);
        });
    selection_ = candidate.bundleID;
}

// Clearing the selection afterwards makes a repeated call do nothing.
void AppListLogic::removeSelected() {
    if (!selection_) return;
    const std::string selected = *selection_;
    settings_.updateAppFilter([&](AppFilter& filter) {
        std::erase_if(filter.apps,
                      [&](const FilteredApp& app) { return app.bundleID == selected; });
    });
    selection_.reset();
}

void AppListLogic::setEnabled(const FilteredApp& app, bool enabled) {
    settings_.updateAppFilter(
        [&](AppFilter& filter) { filter.setEnabled(enabled, app.bundleID, app.name); });
}

void AppListLogic::setOthersEnabled(bool enabled) {
    AppFilter filter = settings_.appFilter();
    filter.othersEnabled = enabled;
    settings_.setAppFilter(std::move(filter));
}

}  // namespace tone
