/*
 * Tells whether accessibility and screen recording are granted, and manages the accessibility
 * permission over its life: prompt once, wait for the grant by polling, and revoke it. The prompt
 * and the revocation share the hasPrompted flag, so a successful revocation lets the next
 * promptIfNeeded ask again. The rawValue functions and their FromRawValue partners turn enum
 * values into fixed strings and back, and an unknown string gives nothing.
 */
#include "ToneCapture/Permissions.h"

#include <QGuiApplication>

namespace tone {

std::string AccessibilityResetError::message() const {
    switch (kind) {
    case Kind::toolFailed:
        return "Turning accessibility off exited with status " + std::to_string(status) +
               ". Revoke the permission in the desktop's settings instead.";
    case Kind::noBundleIdentifier:
        return "This build has no application identifier, so there is nothing to reset.";
    // Leaves the switch for the text after it, so the function still returns a message should kind
    // hold a value outside the enum.
    case Kind::toolMissing:
        break;
    }
    return "Quorvel did not turn accessibility on, so it can only be turned off in the desktop's settings.";
}

std::string_view rawValue(AccessibilityResetError::Kind kind) {
    switch (kind) {
    case AccessibilityResetError::Kind::toolFailed:
        return "toolFailed";
    case AccessibilityResetError::Kind::noBundleIdentifier:
        return "noBundleIdentifier";
    case AccessibilityResetError::Kind::toolMissing:
        break;
    }
    return "toolMissing";
}

std::optional<AccessibilityResetError::Kind> accessibilityResetErrorKindFromRawValue(std::string_view raw) {
    using Kind = AccessibilityResetError::Kind;
    // Compares against rawValue, so each spelling is written in one place. A new kind has to join
    // this list too, or its own name will not parse.
    for (Kind kind : {Kind::toolFailed, Kind::noBundleIdentifier, Kind::toolMissing}) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

void AccessibilityAuthorization::promptIfNeeded() {
    if (!hasPrompted) {
        // Set before prompt() runs, so a call that comes in while the prompt is being shown does
        // not prompt a second time.
        hasPrompted = true;
        prompt();
    }
}

Result<Ok, AccessibilityResetError> AccessibilityAuthorization::revokeAccess() {
    auto revoked = revoke();
    // A failed revocation leaves the flag as it was: the permission may still stand, so no new
    // prompt is armed.
    if (revoked.ok()) {
        hasPrompted = false;
    }
    return revoked;
}

QCoro::Task<bool> AccessibilityAuthorization::waitForTrust(double pollInterval, double timeout,
                                                           AsyncSleep sleep) const {
    // Copied into the coroutine, so the checks after a suspension do not reach back into this
    // object.
    const auto trusted = isTrusted;
    if (trusted()) {
        co_return true;
    }
    // A timeout of zero or less means a single check. The negated comparison also turns away a NaN
    // interval, and a zero interval would never move waited towards the timeout.
    if (timeout <= 0 || !(pollInterval > 0)) {
        co_return false;
    }
    double waited = 0;
    while (true) {
        co_await sleep(pollInterval);
        if (trusted()) {
            co_return true;
        }
        // Adds up the requested sleeps, not clock time. With an interval of 0.5 and a timeout of
        // 1.2 the checks come after 0.5, 1.0 and 1.5, so the wait can run past the timeout by part
        // of an interval.
        waited += pollInterval;
        if (waited >= timeout) {
            co_return false;
        }
    }
}

std::string_view rawValue(AccessibilityAuthorization::Status status) {
    return status == AccessibilityAuthorization::Status::granted ? "granted" : "denied";
}

std::optional<AccessibilityAuthorization::Status> accessibilityStatusFromRawValue(std::string_view raw) {
    if (raw == "granted") return AccessibilityAuthorization::Status::granted;
    if (raw == "denied") return AccessibilityAuthorization::Status::denied;
    return std::nullopt;
}

ScreenRecordingAuthorization::Status ScreenRecordingAuthorization::status() const {
    // "xcb" is Qt's platform name for X11. Any other platform, Wayland included, counts as denied,
    // and nothing is asked of the user.
    return QGuiApplication::platformName() == QStringLiteral("xcb") ? Status::granted : Status::denied;
}

std::string_view rawValue(ScreenRecordingAuthorization::Status status) {
    return status == ScreenRecordingAuthorization::Status::granted ? "granted" : "denied";
}

std::optional<ScreenRecordingAuthorization::Status> screenRecordingStatusFromRawValue(std::string_view raw) {
    if (raw == "granted") return ScreenRecordingAuthorization::Status::granted;
    if (raw == "denied") return ScreenRecordingAuthorization::Status::denied;
    return std::nullopt;
}

}  // namespace tone
