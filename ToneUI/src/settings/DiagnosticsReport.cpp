/*
 * Turns a snapshot of settings and status values into an aligned plain-text table with one "label
 * : value" line per row. The rows are built first, then padded to the longest label, and the
 * clipboard variant adds the log command after a blank line. The API key and the CLI path appear
 * just as state words, and a home directory at the start of the data path is shortened to "~".
 */
#include "ToneUI/settings/DiagnosticsReport.h"

#include <array>
#include <utility>

namespace tone {

// Sets the text fields alone; flags and counts keep the values that default construction gives
// them.
DiagnosticsSnapshot DiagnosticsSnapshot::placeholder() {
    const std::string p(DiagnosticsReport::placeholder);
    DiagnosticsSnapshot s;
    s.appVersion = s.buildNumber = s.systemVersion = p;
    s.primarySource = s.fallbackSource = s.cliStatus = p;
    s.rewriteModel = s.detectionModel = s.toneDetection = s.appDataPath = p;
    return s;
}

namespace DiagnosticsReport {
namespace {

std::string word(bool value, std::string_view yes, std::string_view no) {
    return std::string(value ? yes : no);
}

}  // namespace

std::string abbreviatingHome(std::string_view path, std::string_view homeDirectory) {
    while (homeDirectory.size() > 1 && homeDirectory.back() == '/') homeDirectory.remove_suffix(1);
    // The loop above stops at one character, so a home of "/" survives to be caught here and the
    // path is returned unchanged.
    if (homeDirectory.empty() || homeDirectory == "/") return std::string(path);
    if (path == homeDirectory) return "~";
    // Only a whole component: "/home/al" must not turn "/home/alice/x" into "~ice/x".
    if (path.size() > homeDirectory.size() && path.starts_with(homeDirectory) &&
        path[homeDirectory.size()] == '/')
        return "~" + std::string(path.substr(homeDirectory.size()));
    return std::string(path);
}

std::string text(const DiagnosticsSnapshot& s, std::string_view homeDirectory) {
    // With history enabled, a count of 12 and a limit of 50 give "on, 12 of 50".
    const std::string history = s.historyEnabled ? "on, " + std::to_string(s.historyCount) +
                                                       " of " + std::to_string(s.historyLimit)
                                                 : "off";
    const std::array<std::pair<std::string_view, std::string>, 15> rows{{
        {"Quorvel", s.appVersion + " (" + s.buildNumber + ")"},
        {"System", s.systemVersion},
        {"Accessibility", word(s.accessibilityGranted, "granted", "not granted")},
        {"Rewrite with", s.primarySource},
        {"Fall back to", s.fallbackSource},
        {"CLI sign-in", s.cliStatus},
        {"CLI path", word(s.cliPathConfigured, "configured", "auto-discovered")},
        {"Rewrite model", s.rewriteModel},
        {"Detection model", s.detectionModel},
        {"Tone detection", s.toneDetection},
        {"API key", word(s.apiKeyStored, "stored", "none")},
        {"Selection bubble", word(s.bubbleEnabled, "on", "off")},
        {"App filter", std::to_string(s.appFilterCount) + " listed, others " +
                           word(s.appFilterOthersEnabled, "on", "off") + ", address bars " +
                           word(s.appFilterSkipsSearchFields, "skipped", "included")},
        {"History", history},
        {"App data", abbreviatingHome(s.appDataPath, homeDirectory)},
    }};
    // The longest label, "Selection bubble", sets the width to 16, so "System" gets 10 spaces of
    // padding. As the maximum, it keeps the unsigned subtraction below from wrapping.
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    std::string out;
    for (const auto& [label, value] : rows) {
        // Separates rows instead of ending them, so the text has no trailing newline.
        if (!out.empty()) out += '\n';
        out += label;
        out.append(width - label.size(), ' ');
        out += " : ";
        out += value;
    }
    return out;
}

std::string clipboardText(const DiagnosticsSnapshot& snapshot, std::string_view homeDirectory) {
    return text(snapshot, homeDirectory) + "\n\nLogs: " + std::string(logCommand);
}

}  // namespace DiagnosticsReport

}  // namespace tone
