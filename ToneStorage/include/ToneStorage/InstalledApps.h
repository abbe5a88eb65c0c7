#pragma once
// Whether an application is installed, by its bundle identifier (its desktop-entry id without
// ".desktop", e.g. "org.mozilla.firefox"): some shown desktop entry (NoDisplay and Hidden
// skipped) carries that id. The entries come from DesktopApplications, the one component that
// maps applications to desktop entries for the whole program; they are read, never run.

#include "ToneCapture/DesktopApplications.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tone {

namespace InstalledApps {

/// Reads every installed entry for one answer; for many questions use checker().
bool isInstalled(std::string_view bundleID);
bool isInstalled(std::string_view bundleID, DesktopApplications& applications);

/// A check that reads the installed entries once, at its first question, and answers every
/// later one from that list: what start-up hands to AppFilter::seeded for the seed list.
std::function<bool(const std::string&)> checker(std::shared_ptr<DesktopApplications> applications);
std::function<bool(const std::string&)> checker();

}  // namespace InstalledApps

}  // namespace tone
