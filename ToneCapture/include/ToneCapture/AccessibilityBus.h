#pragma once
// Accessibility access on Linux: "trusted" means the accessibility bus answers and
// org.a11y.Status.IsEnabled is true. The prompt is our own confirmation that then turns it
// on; revoking turns off only what Quorvel itself turned on, and never while a screen reader
// relies on it.

#include "ToneCapture/Permissions.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace tone {

class AccessibilityBus {
public:
    /// `marker` records that Quorvel turned accessibility on; `timeoutMs` bounds every D-Bus call.
    explicit AccessibilityBus(std::filesystem::path marker = defaultMarker(), int timeoutMs = 500);

    bool isTrusted() const;
    /// Asks `confirm` (our own dialog); when it agrees, turns accessibility on.
    void prompt(const std::function<bool()>& confirm);
    /// Starts the desktop's accessibility settings when one is installed.
    void openSettings() const;
    /// Whether one of the desktops' accessibility settings programs is installed.
    static bool hasSettings();
    Result<Ok, AccessibilityResetError> revoke();

    /// The authorization value with the bus's functions. They hold the bus weakly: once it is
    /// gone, access counts as missing, prompting does nothing and there is nothing to reset.
    static AccessibilityAuthorization authorization(const std::shared_ptr<AccessibilityBus>& bus,
                                                    std::function<bool()> confirm);

    static std::filesystem::path defaultMarker();

private:
    std::filesystem::path marker_;
    int timeoutMs_;
};

}  // namespace tone
