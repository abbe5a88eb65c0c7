#pragma once
// Why the program ends, and the notice shown when the user asked it to. The notice goes to the
// desktop's notification server, posted synchronously with a short time-out before the process
// ends (a post left to the event loop would never be sent); with no server it is a modal alert.

#include <functional>
#include <string>

namespace tone {

enum class QuitReason {
    userAskedToQuit,
    systemIsPoweringDown,
    updating,
    /// SIGTERM or SIGINT: the session or a supervisor ends us.
    signalled,
};

inline bool showsNotice(QuitReason reason) {
    return reason == QuitReason::userAskedToQuit;
}

namespace QuitNotice {
inline constexpr const char* title = "Quorvel is off";
inline constexpr const char* message =
    "The rewrite shortcut and the lion won't appear until you open Quorvel again.";
}  // namespace QuitNotice

/// The desktop's notification service.
class NotificationPosting {
public:
    virtual ~NotificationPosting() = default;
    /// Whether a notification server owns org.freedesktop.Notifications.
    virtual bool serverPresent() = 0;
    /// Posts one notification and waits for the server's answer (bounded); false on failure.
    virtual bool post(const std::string& title, const std::string& body) = 0;
};

enum class QuitNoticeOutcome { none, posted, alertShown };

/// At most one notice: a notification when a server is present, else the alert.
QuitNoticeOutcome deliverQuitNotice(QuitReason reason, NotificationPosting& notifications,
                                    const std::function<void()>& showAlert);

/// org.freedesktop.Notifications on the session bus; each call waits at most `timeoutMs`.
class DBusNotifications final : public NotificationPosting {
public:
    static constexpr int defaultTimeoutMs = 500;
    explicit DBusNotifications(int timeoutMs = defaultTimeoutMs) : timeoutMs_(timeoutMs) {}
    bool serverPresent() override;
    bool post(const std::string& title, const std::string& body) override;

private:
    int timeoutMs_;
};

}  // namespace tone
