/*
 * Sends a single Notify call over the session bus and looks at the reply only to learn whether it
 * failed. The fallback callback has two routes: directly from this function when there is no bus
 * connection, or from the reply watcher once the event loop delivers an error or a time-out.
 */
#include "DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace tone {
namespace {
constexpr int answerTimeoutMs = 1000;
}

void postTransientNotice(const std::string& title, const std::string& body, int durationMs,
                         std::function<void()> unavailable) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Runs before this function returns, so the caller's state must already be ready for it.
        if (unavailable) unavailable();
        return;
    }
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    QDBusMessage notify =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                       service, QStringLiteral("Notify"));
    // "transient" keeps it out of the server's history; urgency 0 is low.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("com.vq.Quorvel")},
                            {QStringLiteral("transient"), true},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(0))}};
    // D-Bus takes the argument types from the C++ types, so order and type both matter: uint(0) is
    // the unsigned id meaning "replace nothing", and the empty string list means no action
    // buttons.
    notify << QStringLiteral("Quorvel") << uint(0) << QStringLiteral("com.vq.Quorvel")
           << QString::fromStdString(title) << QString::fromStdString(body) << QStringList()
           << hints << durationMs;
    // A server that does not answer within the time-out counts as none.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify, answerTimeoutMs));
    // The watcher has no parent and frees itself after the reply; deleteLater is used because its
    // own signal is still being delivered.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [unavailable = std::move(unavailable)](QDBusPendingCallWatcher* call) {
                         if (call->isError() && unavailable) unavailable();
                         call->deleteLater();
                     });
}

}  // namespace tone
