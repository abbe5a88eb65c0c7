#include "AtspiErrors.h"

#include <array>

namespace tone::atspi {

namespace {

bool containsAny(std::string_view text, std::initializer_list<std::string_view> needles) {
    for (auto needle : needles) {
        if (text.find(needle) != std::string_view::npos) return true;
    }
    return false;
}

}  // namespace

Classified classify(std::string_view message) {
    // The element does not implement the interface or the method: like an unsupported attribute.
    if (containsAny(message, {"org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownInterface",
                              "org.freedesktop.DBus.Error.UnknownProperty", "org.freedesktop.DBus.Error.NotSupported",
                              "No such interface", "No such method", "not implemented",
                              // Qt's bridge answers this for an interface the object lacks.
                              "No such object path"})) {
        return {FailureKind::unsupported, {}};
    }
    // The accessibility bus refused us or is gone: accessibility access is missing.
    if (containsAny(message, {"org.freedesktop.DBus.Error.AccessDenied", "org.freedesktop.DBus.Error.AuthFailed",
                              "org.freedesktop.DBus.Error.Disconnected", "Not connected to the accessibility bus"})) {
        return {FailureKind::accessDenied, {}};
    }
    if (containsAny(message, {"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Timeout",
                              "Did not receive a reply", "timed out", "Timeout"})) {
        return {FailureKind::failure, "AT-SPI call timed out"};
    }
    return {FailureKind::failure, "AT-SPI error: " + std::string(message.empty() ? "unknown" : message)};
}

}  // namespace tone::atspi
