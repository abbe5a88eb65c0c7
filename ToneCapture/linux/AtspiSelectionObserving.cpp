// Selection changes of the observed application from AT-SPI "object:text-selection-changed"
// events. After atspi_init the events arrive inside Qt's event loop (its GLib dispatcher), so
// no thread is involved; the handler still runs queued, outside libatspi's dispatch.

#include "ToneCapture/SystemAXTarget.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "AtspiSupport.h"

#include <unistd.h>

namespace tone {

namespace {

constexpr const char* selectionEvent = "object:text-selection-changed";

// Holds at most one listener at a time. libatspi gets a raw pointer to this object, so the
// listener has to be deregistered before the object goes away.
class AtspiSelectionObserving final : public SelectionObserving {
public:
    explicit AtspiSelectionObserving(std::shared_ptr<Workspace> workspace) : workspace_(std::move(workspace)) {}

    ~AtspiSelectionObserving() override {
        // Deregistering stops new events; clearing the flag then silences calls that are already
        // queued in the event loop.
        stopObserving();
        *alive_ = false;
    }

    std::optional<Application> frontmostApplication() override {
        const auto active = workspace_ ? workspace_->activeWindow() : std::nullopt;
        // Without a process id the window cannot be matched to events, so it counts as no
        // application.
        if (!active || !active->pid) return std::nullopt;
        Application app;
        app.pid = *active->pid;
        if (active->app) {
            app.bundleID = active->app->id;
            app.name = active->app->name.empty() ? active->app->id : active->app->name;
        }
        return app;
    }

    pid_t ownProcessId() const override { return getpid(); }

    Result<Ok, ObserveFailure> observe(pid_t pid, std::function<void()> onSelectionChanged) override {
        // Ends the previous observation first, so a failed call leaves nothing observed.
        stopObserving();
        atspi::ensureInitialised();
        listener_.reset(atspi_event_listener_new(&AtspiSelectionObserving::onEvent, this, nullptr));
        if (!listener_) return Failure{ObserveFailure{Stage::create, -1}};
        atspi::ErrorHolder error;
        // The event name carries no process, so events of other applications arrive too and
        // `deliver` sorts them out.
        if (!atspi_event_listener_register(listener_.get(), selectionEvent, error.out())) {
            listener_.reset();
            return Failure{ObserveFailure{Stage::addNotification, error.error ? error.error->code : -1}};
        }
        // Set only once the registration has succeeded; `deliver` drops events while there is no
        // handler.
        pid_ = pid;
        handler_ = std::move(onSelectionChanged);
        return Ok{};
    }

    void stopObserving() override {
        if (listener_) {
            atspi::ErrorHolder error;
            // Must name the same event as the registration, and comes before the listener is
            // released.
            atspi_event_listener_deregister(listener_.get(), selectionEvent, error.out());
            listener_.reset();
        }
        handler_ = nullptr;
        pid_ = 0;
    }

    void watchActivations(std::function<void()> onActivated) override {
        if (workspace_) workspace_->watchActivations(std::move(onActivated));
    }

private:
    static void onEvent(AtspiEvent* event, void* data) {
        static_cast<AtspiSelectionObserving*>(data)->deliver(event);
        // The callback owns the event. It is freed here so that the early returns in `deliver` do
        // not leak it.
        g_boxed_free(ATSPI_TYPE_EVENT, event);
    }

    void deliver(AtspiEvent* event) {
        if (!handler_ || event->source == nullptr) return;
        atspi::ErrorHolder error;
        // Answered by the bus daemon, not by the application itself.
        const auto pid = static_cast<pid_t>(atspi_accessible_get_process_id(event->source, error.out()));
        if (error.error || pid != pid_ || pid == getpid()) return;
        // The queued call holds copies instead of `this`, which may be gone when it runs. The
        // shared flag outlives the object and tells the call to do nothing.
        auto alive = alive_;
        auto handler = handler_;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [alive, handler] { if (*alive) handler(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<Workspace> workspace_;
    atspi::Owned<AtspiEventListener> listener_;
    std::function<void()> handler_;
    pid_t pid_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::shared_ptr<SelectionObserving> makeAtspiSelectionObserving(std::shared_ptr<Workspace> workspace) {
    return std::make_shared<AtspiSelectionObserving>(std::move(workspace));
}

}  // namespace tone
