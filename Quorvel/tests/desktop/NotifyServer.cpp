// A tiny notification server for the desktop test: owns org.freedesktop.Notifications on the
// session bus and appends "title|body" to the file named by its argument for every Notify.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

// Turns D-Bus calls into log lines and ids. main() builds the object with its log path before
// exporting its slots, and app.exec() then delivers calls one at a time on the main thread, so id_
// needs no lock.
class Server : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit Server(QString log) : log_(std::move(log)) {}

public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        QFile file(log_);
        if (file.open(QIODevice::Append)) file.write((summary + "|" + body + "\n").toUtf8());
        // Incremented before it is returned, so the first id is 1; the notification protocol
        // reserves 0.
        return ++id_;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    void CloseNotification(uint) {}

private:
    QString log_;
    uint id_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    Server server(QString::fromLocal8Bit(argv[1]));
    auto bus = QDBusConnection::sessionBus();
    // The object goes up before the name, so a client that sees the name owned finds the methods
    // there.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "cannot own org.freedesktop.Notifications\n");
        return 1;
    }
    return app.exec();
}

#include "NotifyServer.moc"
