/*
 * Tells the user about a quit they asked for, over D-Bus if possible and otherwise through the
 * caller's alert. deliverQuitNotice posts only after serverPresent says yes, and a failed post
 * falls back to the alert too. Each call can block for timeoutMs_, so with the default of 500 ms
 * the alert may come about one second late.
 */
#include "QuitNotice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace tone {
namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
}

QuitNoticeOutcome deliverQuitNotice(QuitReason reason, NotificationPosting& notifications,
                                    const std::function<void()>& showAlert) {
    if (!showsNotice(reason)) return QuitNoticeOutcome::none;
    if (notifications.serverPresent() && notifications.post(QuitNotice::title, QuitNotice::message))
        return QuitNoticeOutcome::posted;
    if (showAlert) showAlert();
    return QuitNoticeOutcome::alertShown;
}

bool DBusNotifications::serverPresent() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The question goes to the bus itself, not to the notification server, so a hung server can't
    // hold up this answer.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << service;
    const QDBusMessage reply = bus.call(ask, QDBus::Block, timeoutMs_);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

bool DBusNotifications::post(const std::string& title, const std::string& body) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage notify =
        QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                       service, QStringLiteral("Notify"));
    // The argument types must match Notify's signature, hence uint and int: 0 replaces no earlier
    // notification, and -1 leaves the display time to the server.
    notify << QStringLiteral("Quorvel") << uint(0) << QStringLiteral("com.vq.Quorvel")
           << QString::fromStdString(title) << QString::fromStdString(body) << QStringList()
           << QVariantMap{{QStringLiteral("desktop-entry"), QStringLiteral("com.vq.Quorvel")}}
           << int(-1);
    const QDBusMessage reply = bus.call(notify, QDBus::Block, timeoutMs_);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace tone
