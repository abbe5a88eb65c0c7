#pragma once
// One running Quorvel per user: a lock in $XDG_RUNTIME_DIR taken before any store is opened
// (two processes would each keep their own copy of the settings and overwrite each other's
// files). A second launch asks the running one over the session bus to open its settings.

#include <QDBusContext>
#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>

namespace tone {

class InstanceLock {
public:
    /// $XDG_RUNTIME_DIR/com.vq.Quorvel.lock, else a per-user file in the temporary folder.
    static std::filesystem::path defaultFile();
    /// The lock, or none when another process holds it.
    static std::optional<InstanceLock> acquire(const std::filesystem::path& file = defaultFile());
    InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    InstanceLock& operator=(InstanceLock&&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

inline constexpr const char* instanceService = "com.vq.Quorvel";
inline constexpr const char* instancePath = "/com/vq/Quorvel";
inline constexpr const char* instanceInterface = "com.vq.Quorvel";

/// The running instance's D-Bus object; answers only callers of the same user.
class InstanceService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vq.Quorvel")
public:
    explicit InstanceService(std::function<void()> openSettings, QObject* parent = nullptr);
    /// Registers the name and the object on the session bus; false when that failed.
    bool registerOnSessionBus();

public Q_SLOTS:
    void OpenSettings();

private:
    std::function<void()> openSettings_;
};

/// Asks the running instance to open its settings; false when nobody answered in time.
bool askRunningInstanceToOpenSettings(int timeoutMs = 2000);

}  // namespace tone
