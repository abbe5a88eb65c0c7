#pragma once
// The two privacy permissions: accessibility (reading and writing other applications' text)
// and screen recording (the window picture).

#include "ToneCapture/Async.h"
#include "ToneCore/Result.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tone {

/// Why turning accessibility off again did not happen.
struct AccessibilityResetError {
    enum class Kind { toolFailed, noBundleIdentifier, toolMissing };
    Kind kind = Kind::toolMissing;
    std::int32_t status = 0;  // toolFailed only

    static AccessibilityResetError toolFailed(std::int32_t status) { return {Kind::toolFailed, status}; }
    static AccessibilityResetError noBundleIdentifier() { return {Kind::noBundleIdentifier, 0}; }
    static AccessibilityResetError toolMissing() { return {Kind::toolMissing, 0}; }

    std::string message() const;
    bool operator==(const AccessibilityResetError&) const = default;
};

struct AccessibilityAuthorization {
    enum class Status { granted, denied };

    std::function<bool()> isTrusted;
    std::function<void()> prompt;
    std::function<void()> openSettings;
    std::function<Result<Ok, AccessibilityResetError>()> revoke;
    bool hasPrompted = false;

    Status status() const { return isTrusted() ? Status::granted : Status::denied; }
    void promptIfNeeded();
    void openSystemSettings() const { openSettings(); }
    Result<Ok, AccessibilityResetError> revokeAccess();
    /// Polls `isTrusted` until it answers true or the summed intervals reach the time-out.
    QCoro::Task<bool> waitForTrust(double pollInterval, double timeout, AsyncSleep sleep) const;
};

std::string_view rawValue(AccessibilityResetError::Kind kind);
std::optional<AccessibilityResetError::Kind> accessibilityResetErrorKindFromRawValue(std::string_view raw);

std::string_view rawValue(AccessibilityAuthorization::Status status);
std::optional<AccessibilityAuthorization::Status> accessibilityStatusFromRawValue(std::string_view raw);

/// Screen recording is granted in an X11 session (any client may read the screen) and denied
/// under Wayland, where the window picture is not available.
struct ScreenRecordingAuthorization {
    enum class Status { granted, denied };

    Status status() const;
    /// Nothing can be requested: answers whether it is granted.
    bool request() const { return status() == Status::granted; }
    /// No desktop has a settings page for it; does nothing.
    void openSettings() const {}
};

std::string_view rawValue(ScreenRecordingAuthorization::Status status);
std::optional<ScreenRecordingAuthorization::Status> screenRecordingStatusFromRawValue(std::string_view raw);

}  // namespace tone
