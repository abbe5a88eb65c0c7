/*
 * Reads and switches the desktop's accessibility flag through the session bus and wraps this in
 * the callbacks of an AccessibilityAuthorization. Every bus call blocks its caller for at most the
 * time-out given to the constructor. A marker file links prompt and revoke: prompt writes it after
 * switching the flag on, and revoke switches the flag off only while it exists, so a setting that
 * was already on stays untouched.
 */
#include "ToneCapture/AccessibilityBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

#include "CaptureLog.h"
#include "ToneCore/Diagnostics.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <fstream>

namespace tone {

namespace {

const QString statusInterface = QStringLiteral("org.a11y.Status");

QDBusMessage busCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                          QStringLiteral("org.freedesktop.DBus.Properties"), method);
}

// Keeps "could not be read" apart from "off": an error reply, a time-out or a value that is not a
// bool gives nothing. Callers compare with true, so nothing counts as not enabled.
std::optional<bool> readStatus(const char* property, int timeoutMs) {
    auto call = busCall(QStringLiteral("Get"));
    call << statusInterface << QString::fromLatin1(property);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    // Get answers with a variant around the value. If the argument is something else, the
    // unwrapped value is invalid and fails the type check below.
    const QVariant value = reply.arguments().front().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

bool writeEnabled(bool enabled, int timeoutMs) {
    auto call = busCall(QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant; a bare bool would give the message a different
    // signature.
    call << statusInterface << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(enabled));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool busAnswers(int timeoutMs) {
    const auto call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                     QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           !reply.arguments().front().toString().isEmpty();
}

struct SettingsTool {
    const char* program;
    // A null entry means the program starts without arguments.
    std::array<const char*, 1> arguments;
};

// The desktops' accessibility settings, started with fixed arguments.
constexpr std::array<SettingsTool, 4> settingsTools{{
    {"gnome-control-center", {"universal-access"}},
    {"systemsettings", {"kcm_access"}},
    {"xfce4-accessibility-settings", {nullptr}},
    {"mate-at-properties", {nullptr}},
}};

}  // namespace

AccessibilityBus::AccessibilityBus(std::filesystem::path marker, int timeoutMs)
    : marker_(std::move(marker)), timeoutMs_(timeoutMs) {}

std::filesystem::path AccessibilityBus::defaultMarker() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_STATE_HOME counts as unset. With HOME=/home/u the base is then
    // /home/u/.local/state; without HOME it is /.local/state.
    std::filesystem::path base = state && *state ? std::filesystem::path(state)
                                                 : std::filesystem::path(home ? home : "/") / ".local" / "state";
    return base / "Quorvel" / "accessibility-enabled-by-quorvel";
}

// Makes up to two blocking calls, so it can take twice the time-out; the flag isn't read when the
// bus gives no address.
bool AccessibilityBus::isTrusted() const { return busAnswers(timeoutMs_) && readStatus("IsEnabled", timeoutMs_) == true; }

void AccessibilityBus::prompt(const std::function<bool()>& confirm) {
    if (readStatus("IsEnabled", timeoutMs_) == true || !confirm || !confirm()) return;
    if (!writeEnabled(true, timeoutMs_)) return;
    // The error_code overload keeps a failed directory creation from throwing.
    std::error_code error;
    std::filesystem::create_directories(marker_.parent_path(), error);
    ::chmod(marker_.parent_path().c_str(), 0700);
    std::ofstream(marker_) << "1\n";
}

void AccessibilityBus::openSettings() const {
    for (const auto& tool : settingsTools) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool.program));
        if (path.isEmpty()) continue;
        QStringList arguments;
        for (const char* argument : tool.arguments) {
            if (argument) arguments << QString::fromLatin1(argument);
        }
        QProcess::startDetached(path, arguments);
        return;
    }
}

// Searches the same table as openSettings, so true means that openSettings has a program to start.
bool AccessibilityBus::hasSettings() {
    for (const auto& tool : settingsTools) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(tool.program)).isEmpty()) return true;
    }
    return false;
}

Result<Ok, AccessibilityResetError> AccessibilityBus::revoke() {
    std::error_code error;
    if (!std::filesystem::exists(marker_, error) || readStatus("ScreenReaderEnabled", timeoutMs_) == true) {
        return Failure{AccessibilityResetError::toolMissing()};
    }
    if (!writeEnabled(false, timeoutMs_)) {
        // A bus call has no exit status, so the reported status is the fixed value 1. The marker
        // stays, and revoke can be tried again.
        capturelog::error(captureLog::resetFailed("Accessibility", 1));
        return Failure{AccessibilityResetError::toolFailed(1)};
    }
    std::filesystem::remove(marker_, error);
    capturelog::info(captureLog::resetSucceeded("Accessibility"));
    return Ok{};
}

AccessibilityAuthorization AccessibilityBus::authorization(const std::shared_ptr<AccessibilityBus>& bus,
                                                           std::function<bool()> confirm) {
    // The callbacks hold the bus weakly and don't extend its life. Once it is gone, isTrusted
    // answers false, prompt and openSettings do nothing, and revoke fails with toolMissing.
    const std::weak_ptr<AccessibilityBus> weak = bus;
    AccessibilityAuthorization authorization;
    authorization.isTrusted = [weak] {
        const auto live = weak.lock();
        return live && live->isTrusted();
    };
    authorization.prompt = [weak, confirm = std::move(confirm)] {
        if (const auto live = weak.lock()) live->prompt(confirm);
    };
    authorization.openSettings = [weak] {
        if (const auto live = weak.lock()) live->openSettings();
    };
    authorization.revoke = [weak]() -> Result<Ok, AccessibilityResetError> {
        const auto live = weak.lock();
        if (!live) return Failure{AccessibilityResetError::toolMissing()};
        return live->revoke();
    };
    return authorization;
}

}  // namespace tone
