#pragma once
// Watches the frontmost application for selection changes and reports each one once it has
// settled, with its origin. Event-driven: no polling and no repeating timer.

#include "ToneCapture/Async.h"
#include "ToneCapture/SelectionProbes.h"

#include <sys/types.h>

#include <functional>
#include <memory>

namespace tone {

/// The platform side of the monitor: the frontmost application, selection-change
/// notifications from one application, and application activations.
class SelectionObserving {
public:
    struct Application {
        pid_t pid = 0;
        std::optional<std::string> bundleID;
        std::optional<std::string> name;
    };
    enum class Stage { create, addNotification };
    struct ObserveFailure {
        Stage stage = Stage::create;
        int code = 0;
    };

    virtual ~SelectionObserving() = default;
    virtual std::optional<Application> frontmostApplication() = 0;
    virtual pid_t ownProcessId() const = 0;
    /// Starts delivering selection changes of that process on the main thread, replacing
    /// any earlier observation.
    virtual Result<Ok, ObserveFailure> observe(pid_t pid, std::function<void()> onSelectionChanged) = 0;
    virtual void stopObserving() = 0;
    /// Calls the function on the main thread whenever another application becomes active;
    /// an empty function ends the registration.
    virtual void watchActivations(std::function<void()> onActivated) = 0;
};

class SelectionMonitor {
public:
    struct ObservedApp {
        std::string bundleID;
        std::string name;
        bool operator==(const ObservedApp&) const = default;
    };
    using ChangeHandler = std::function<void(const std::string& text, const SelectionOrigin& origin)>;

    static constexpr double retryDelay = 0.4;
    static constexpr int maxRetries = 3;

    SelectionMonitor(std::shared_ptr<AXReading> reader, std::shared_ptr<SelectionOriginProbe> origin,
                     std::shared_ptr<SelectionObserving> platform, AsyncSleep sleep, double debounce);
    ~SelectionMonitor();
    SelectionMonitor(const SelectionMonitor&) = delete;
    SelectionMonitor& operator=(const SelectionMonitor&) = delete;

    void start(ChangeHandler onChange);
    void stop();
    const std::optional<ObservedApp>& lastObservedApp() const { return lastObservedApp_; }

private:
    void attach(bool isRetry);
    void detach();
    void scheduleRetry(pid_t pid);
    void appDidActivate();
    void reportAppActivated();
    void selectionChanged();
    static QCoro::Task<> handleSelectionChange(std::weak_ptr<SelectionMonitor*> alive);
    static QCoro::Task<> retryLater(std::weak_ptr<SelectionMonitor*> alive, pid_t pid);

    std::shared_ptr<AXReading> reader_;
    std::shared_ptr<SelectionOriginProbe> origin_;
    std::shared_ptr<SelectionObserving> platform_;
    AsyncSleep sleep_;
    double debounce_;
    ChangeHandler onChange_;
    std::optional<ObservedApp> lastObservedApp_;
    bool watchingActivations_ = false;
    std::optional<pid_t> observedApp_;
    long pendingGeneration_ = 0;
    int retriesLeft_ = maxRetries;
    std::shared_ptr<SelectionMonitor*> alive_;
};

}  // namespace tone
