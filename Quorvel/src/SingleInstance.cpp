#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tone {

std::filesystem::path InstanceLock::defaultFile() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return std::filesystem::path(runtime) / "com.vq.Quorvel.lock";
    return std::filesystem::temp_directory_path() /
           ("com.vq.Quorvel-" + std::to_string(getuid()) + ".lock");
}

std::optional<InstanceLock> InstanceLock::acquire(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return InstanceLock(fd);
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

InstanceService::InstanceService(std::function<void()> openSettings, QObject* parent)
    : QObject(parent), openSettings_(std::move(openSettings)) {}

bool InstanceService::registerOnSessionBus() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(QString::fromLatin1(instancePath), this,
                            QDBusConnection::ExportAllSlots))
        return false;
    return bus.registerService(QString::fromLatin1(instanceService));
}

void InstanceService::OpenSettings() {
    // The session bus may be shared with other users' processes: answer only our own user.
    if (calledFromDBus()) {
        const auto uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != getuid()) return;
    }
    if (openSettings_) openSettings_();
}

bool askRunningInstanceToOpenSettings(int timeoutMs) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const auto call = QDBusMessage::createMethodCall(
        QString::fromLatin1(instanceService), QString::fromLatin1(instancePath),
        QString::fromLatin1(instanceInterface), QStringLiteral("OpenSettings"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace tone
