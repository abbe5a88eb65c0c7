/*
 * Answers whether an application ID is among those a DesktopApplications lists, by collecting the
 * listed IDs into a set and looking the ID up there. isInstalled builds that set anew on each
 * call, while a checker builds it once and keeps it.
 */
#include "ToneStorage/InstalledApps.h"

#include <set>

namespace tone {
namespace {

std::set<std::string, std::less<>> installedIDs(DesktopApplications& applications) {
    std::set<std::string, std::less<>> ids;
    for (const auto& application : applications.installed()) ids.insert(application.id);
    return ids;
}

}  // namespace

namespace InstalledApps {

bool isInstalled(std::string_view bundleID) { return isInstalled(bundleID, *makeDesktopApplications()); }

bool isInstalled(std::string_view bundleID, DesktopApplications& applications) {
    return !bundleID.empty() && installedIDs(applications).contains(bundleID);
}

std::function<bool(const std::string&)> checker(std::shared_ptr<DesktopApplications> applications) {
    // Filled by the first call and shared by copies of the returned function, so that checker does
    // not notice applications installed later.
    auto ids = std::make_shared<std::optional<std::set<std::string, std::less<>>>>();
    return [applications = std::move(applications), ids](const std::string& bundleID) {
        if (!*ids) *ids = installedIDs(*applications);
        return !bundleID.empty() && (*ids)->contains(bundleID);
    };
}

std::function<bool(const std::string&)> checker() { return checker(makeDesktopApplications()); }

}  // namespace InstalledApps

}  // namespace tone
