#pragma once
// The tray menu's entries as plain values: a pure function of the history, the tone list and
// a few flags, so that the order, the texts and the shortening are checked without widgets.

#include "ToneCore/Tone.h"
#include "ToneCore/Uuid.h"
#include "ToneStorage/HistoryEntry.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tone {

struct RecentTransformationItem {
    Uuid id;
    std::string title;
    std::string toolTip;
    std::string rewritten;
    bool operator==(const RecentTransformationItem&) const = default;
};

struct StatusMenuItem {
    enum class Kind {
        sectionHeader,
        recent,
        note,
        grantAccess,
        appToggle,
        openSettings,
        checkForUpdates,
        quit,
        separator
    };
    Kind kind = Kind::separator;
    std::string title;  // the header, note or row text; empty for a separator
    std::optional<RecentTransformationItem> recent;
    bool isOn = false;  // appToggle
    std::string bundleID;
    std::string appName;

    static StatusMenuItem sectionHeader(std::string text) {
        return {Kind::sectionHeader, std::move(text), {}, false, {}, {}};
    }
    static StatusMenuItem recentRow(RecentTransformationItem item) {
        std::string title = item.title;
        return {Kind::recent, std::move(title), std::move(item), false, {}, {}};
    }
    static StatusMenuItem note(std::string text) {
        return {Kind::note, std::move(text), {}, false, {}, {}};
    }
    static StatusMenuItem grantAccess(std::string title) {
        return {Kind::grantAccess, std::move(title), {}, false, {}, {}};
    }
    static StatusMenuItem appToggle(std::string title, bool isOn, std::string bundleID,
                                    std::string appName) {
        return {Kind::appToggle,     std::move(title),  {}, isOn,
                std::move(bundleID), std::move(appName)};
    }
    static StatusMenuItem openSettings(std::string title) {
        return {Kind::openSettings, std::move(title), {}, false, {}, {}};
    }
    static StatusMenuItem checkForUpdates(std::string title) {
        return {Kind::checkForUpdates, std::move(title), {}, false, {}, {}};
    }
    static StatusMenuItem quit(std::string title) {
        return {Kind::quit, std::move(title), {}, false, {}, {}};
    }
    static StatusMenuItem separator() { return {}; }

    bool operator==(const StatusMenuItem&) const = default;
};

namespace StatusMenuBuilder {

/// The application the selection monitor last attached to, and whether the lion works there.
struct FrontApp {
    std::string bundleID;
    std::string name;
    bool isEnabled = false;
    bool operator==(const FrontApp&) const = default;
};

inline constexpr std::size_t maximumRecentItems = 8;
inline constexpr std::size_t maximumTitleLength = 44;
inline constexpr std::size_t maximumOriginalLength = 220;

std::vector<StatusMenuItem> items(const std::vector<HistoryEntry>& history,
                                  const std::vector<Tone>& tones, bool historyEnabled,
                                  bool accessibilityGranted,
                                  const std::optional<FrontApp>& frontApp);
/// The newest entries by date (stable), at most maximumRecentItems.
std::vector<RecentTransformationItem> recentItems(const std::vector<HistoryEntry>& history,
                                                  const std::vector<Tone>& tones);
/// Whitespace folded to single spaces, "(empty)" when nothing is left, and at most `limit`
/// user-perceived characters followed by "…".
std::string shortened(std::string_view text, std::size_t limit);

}  // namespace StatusMenuBuilder

}  // namespace tone
