#pragma once
// The state worth reporting in a support request, and the fixed-width plain-text report that
// "Copy diagnostics" puts on the clipboard. It never holds a key or any selected text.

#include <string>
#include <string_view>

namespace tone {

struct DiagnosticsSnapshot {
    std::string appVersion;
    std::string buildNumber;
    std::string systemVersion;
    bool accessibilityGranted = false;
    std::string primarySource;
    std::string fallbackSource;
    std::string cliStatus;
    bool cliPathConfigured = false;
    std::string rewriteModel;
    std::string detectionModel;
    std::string toneDetection;
    bool apiKeyStored = false;
    bool bubbleEnabled = false;
    int appFilterCount = 0;
    bool appFilterOthersEnabled = false;
    bool appFilterSkipsSearchFields = false;
    bool historyEnabled = false;
    int historyLimit = 0;
    int historyCount = 0;
    std::string appDataPath;

    /// "—" in every text, false and 0 elsewhere.
    static DiagnosticsSnapshot placeholder();

    bool operator==(const DiagnosticsSnapshot&) const = default;
};

namespace DiagnosticsReport {
inline constexpr std::string_view placeholder = "—";
/// Streams the program's log in a terminal.
inline constexpr std::string_view logCommand = "journalctl -f -t vq.Quorvel";
/// Fifteen rows "Label<padding> : value" joined by "\n", no trailing line break. The home
/// folder at the start of the app-data path is written "~", only on a whole path component.
std::string text(const DiagnosticsSnapshot& snapshot, std::string_view homeDirectory);
/// The report, a blank line and "Logs: " with the log command: what "Copy diagnostics" copies.
std::string clipboardText(const DiagnosticsSnapshot& snapshot, std::string_view homeDirectory);
/// The path with a leading home folder written as "~".
std::string abbreviatingHome(std::string_view path, std::string_view homeDirectory);
}  // namespace DiagnosticsReport

}  // namespace tone
