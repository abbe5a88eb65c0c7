#include "SingleInstance.h"

#include "ToneCore/Diagnostics.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tone {
namespace {

constexpr LogChannel startLog{"app"};

const std::string alreadyRunning =
    "Quorvel is already running but did not answer; try again in a moment.";

/// What asking the owner of the name to open its settings came to.
enum class Asked { answered, noOwner, noAnswer, noSessionBus };

Asked askToOpenSettings(std::chrono::milliseconds within) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Asked::noSessionBus;
    const auto call = QDBusMessage::createMethodCall(
        QString::fromLatin1(instanceService), QString::fromLatin1(instancePath),
        QString::fromLatin1(instanceInterface), QStringLiteral("OpenSettings"));
    const QDBusMessage reply =
        bus.call(call, QDBus::Block, static_cast<int>(std::max<long long>(1, within.count())));
    if (reply.type() == QDBusMessage::ReplyMessage) return Asked::answered;
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return Asked::noOwner;
    return Asked::noAnswer;  // silent, or an error: whoever owns the name is no Quorvel
}

std::string squatterMessage() {
    std::string owner = "another program";
    auto bus = QDBusConnection::sessionBus();
    if (const auto pid = bus.interface()->servicePid(QString::fromLatin1(instanceService));
        pid.isValid()) {
        owner += " (process " + std::to_string(pid.value()) + ")";
    }
    return "Quorvel cannot start: " + owner + " owns its D-Bus name " + instanceService +
           " and does not answer as Quorvel. Without that name a later start could not reach "
           "this one; end that program and start Quorvel again.";
}

}  // namespace

Result<std::filesystem::path, std::string> InstanceLock::defaultFile() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return std::filesystem::path(runtime) / "com.vq.Quorvel.lock";
    auto folder = privateLockFolder(std::filesystem::temp_directory_path(), ::getuid());
    if (!folder) return Failure{folder.error()};
    return folder.value() / "instance.lock";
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

Result<std::filesystem::path, std::string> privateLockFolder(const std::filesystem::path& parent,
                                                             uid_t uid) {
    const auto folder = parent / ("com.vq.Quorvel-" + std::to_string(uid));
    const std::string named = "Quorvel cannot start: its lock folder " + folder.string();
    const std::string remedy = "; remove it and start Quorvel again.";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return Failure{named + " cannot be made: " + std::strerror(errno) + "."};
    }
    // The name is predictable: another user may have made it (or a link by that name) first.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return Failure{named + " cannot be read: " + std::strerror(errno) + "."};
    }
    if (!S_ISDIR(info.st_mode)) return Failure{named + " is not a folder" + remedy};
    if (info.st_uid != uid) return Failure{named + " belongs to another user" + remedy};
    if ((info.st_mode & 077) != 0) return Failure{named + " is open to other users" + remedy};
    return folder;
}

InstanceService::InstanceService(QObject* parent) : QObject(parent) {}

BusRegistration InstanceService::registerOnSessionBus() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return BusRegistration::noSessionBus;
    const auto path = QString::fromLatin1(instancePath);
    if (!bus.registerObject(path, this, QDBusConnection::ExportAllSlots))
        return BusRegistration::nameOwnedByAnother;  // this connection serves one already
    if (bus.registerService(QString::fromLatin1(instanceService)))
        return BusRegistration::registered;
    bus.unregisterObject(path);
    return BusRegistration::nameOwnedByAnother;
}

void InstanceService::setOpenSettings(std::function<void()> openSettings) {
    openSettings_ = std::move(openSettings);
    if (pending_ && openSettings_) {
        pending_ = false;
        openSettings_();
    }
}

void InstanceService::OpenSettings() {
    // The session bus may be shared with other users' processes: answer only our own user.
    if (calledFromDBus()) {
        const auto uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != getuid()) return;
    }
    if (openSettings_)
        openSettings_();
    else
        pending_ = true;
}

InstanceClaim claimInstance(const std::filesystem::path& lockFile, InstanceService& service,
                            const HandOverTiming& timing) {
    using Outcome = InstanceClaim::Outcome;
    const auto deadline = std::chrono::steady_clock::now() + timing.answerWithin;
    while (true) {
        if (auto lock = InstanceLock::acquire(lockFile)) {
            if (service.registerOnSessionBus() != BusRegistration::nameOwnedByAnother)
                return {Outcome::run, std::move(lock), {}};
            // The lock is ours, so the owner of the name waits on no lock of ours: a Quorvel
            // started with another runtime folder answers; any other program is refused.
            if (askToOpenSettings(timing.ownerAnswer) == Asked::answered)
                return {Outcome::handedOver, std::nullopt, {}};
            return {Outcome::refused, std::nullopt, squatterMessage()};
        }
        // Another start holds the lock. It takes the name right after it and answers once
        // its event loop runs; a call made before that waits in the queue.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {Outcome::refused, std::nullopt, alreadyRunning};
        switch (askToOpenSettings(left)) {
            case Asked::answered:
                return {Outcome::handedOver, std::nullopt, {}};
            case Asked::noSessionBus:
                return {Outcome::refused, std::nullopt, alreadyRunning};
            case Asked::noOwner:   // not taken yet
            case Asked::noAnswer:  // a squatter: the holder of the lock is about to give up
                break;
        }
        timing.sleep(timing.pollInterval);
    }
}

void reportRefusal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    startLog.error(message);
}

}  // namespace tone
