#pragma once
// One running Quorvel per user: a lock taken before any store is opened (two processes would
// each keep their own copy of the settings and overwrite each other's files), then the
// session-bus name com.vq.Quorvel, taken at once so that a later start finds it. A later
// start asks the running one over the bus to open its settings; one started at the same
// moment waits for the first to take the name and answer. A name owned by a program that is
// not Quorvel is said (on stderr and in the log) and the start refused: a Quorvel without its
// name could never be reached by the next start.

#include "ToneCore/Result.h"

#include <QDBusContext>
#include <QObject>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace tone {

class InstanceLock {
public:
    /// $XDG_RUNTIME_DIR/com.vq.Quorvel.lock; without a runtime folder, "instance.lock" in this
    /// user's private folder of the temporary folder (privateLockFolder). An error says why no
    /// lock can be trusted.
    static Result<std::filesystem::path, std::string> defaultFile();
    /// The lock, or none when another process holds it.
    static std::optional<InstanceLock> acquire(const std::filesystem::path& file);
    InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    InstanceLock& operator=(InstanceLock&&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

/// The folder `com.vq.Quorvel-<uid>` in `parent` (a shared temporary folder), created 0700
/// when missing. Its name is predictable, so another user may have made it first: an existing
/// one is used only when it is a real folder (no link), owned by `uid`, with no permission for
/// group or others. Otherwise the error says what is wrong with it.
Result<std::filesystem::path, std::string> privateLockFolder(const std::filesystem::path& parent,
                                                             uid_t uid);

inline constexpr const char* instanceService = "com.vq.Quorvel";
inline constexpr const char* instancePath = "/com/vq/Quorvel";
inline constexpr const char* instanceInterface = "com.vq.Quorvel";

/// What taking the name on the session bus came to.
enum class BusRegistration { registered, noSessionBus, nameOwnedByAnother };

/// The running instance's D-Bus object; answers only callers of the same user.
class InstanceService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vq.Quorvel")
public:
    explicit InstanceService(QObject* parent = nullptr);
    /// Registers the object and the name on the session bus.
    BusRegistration registerOnSessionBus();
    /// What a request does. One that came before (the name is taken before the program is
    /// built) runs now.
    void setOpenSettings(std::function<void()> openSettings);

public Q_SLOTS:
    void OpenSettings();

private:
    std::function<void()> openSettings_;
    bool pending_ = false;
};

/// The waits of a start that finds the lock taken. The sleep is injected.
struct HandOverTiming {
    /// How long a start waits for the running one to take its name and answer: the other
    /// may have taken the lock a moment ago and still be building its services.
    std::chrono::milliseconds answerWithin{20000};
    /// Between two looks at the lock and the name while the name has no owner.
    std::chrono::milliseconds pollInterval{50};
    /// How long the owner of the name gets to answer when the lock is ours.
    std::chrono::milliseconds ownerAnswer{2000};
    std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds wait) {
        std::this_thread::sleep_for(wait);
    };
};

/// How one start ended its search for the running instance.
struct InstanceClaim {
    enum class Outcome { run, handedOver, refused };
    Outcome outcome = Outcome::refused;
    std::optional<InstanceLock> lock;  // held while the program runs
    std::string message;               // why it was refused
};

/// Takes the lock and the name (run), or has the running instance open its settings
/// (handedOver), or says why neither can be done (refused).
InstanceClaim claimInstance(const std::filesystem::path& lockFile, InstanceService& service,
                            const HandOverTiming& timing = {});

/// Writes why this start does not run to stderr and to the log.
void reportRefusal(const std::string& message);

}  // namespace tone
