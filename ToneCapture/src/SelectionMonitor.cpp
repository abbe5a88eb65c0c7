/*
 * Watches the frontmost application for selection changes and hands the selected text with its
 * origin to one handler. Each activation moves the observation to the new application and reports
 * an empty text at once. Selection changes are debounced through pendingGeneration_, which
 * activations also raise, so an older pending read drops out. Callbacks and coroutines hold the
 * monitor through a weak pointer to alive_ and check it after each wait.
 */
#include "ToneCapture/SelectionMonitor.h"

#include "CaptureErrors.h"
#include "CaptureLog.h"
#include "ToneCore/Diagnostics.h"

namespace tone {

// alive_ owns a pointer to this monitor and dies with it. Whoever holds it weakly then finds
// nothing to lock and returns, instead of calling into a destroyed object.
SelectionMonitor::SelectionMonitor(std::shared_ptr<AXReading> reader, std::shared_ptr<SelectionOriginProbe> origin,
                                   std::shared_ptr<SelectionObserving> platform, AsyncSleep sleep, double debounce)
    : reader_(std::move(reader)), origin_(std::move(origin)), platform_(std::move(platform)),
      sleep_(std::move(sleep)), debounce_(debounce), alive_(std::make_shared<SelectionMonitor*>(this)) {}

SelectionMonitor::~SelectionMonitor() {
    if (watchingActivations_) {
        platform_->watchActivations({});
    }
    detach();
}

void SelectionMonitor::start(ChangeHandler onChange) {
    onChange_ = std::move(onChange);
    // Follows the assignment of the handler, because selectionChanged drops events while onChange_
    // is empty.
    attach(false);
    std::weak_ptr<SelectionMonitor*> alive = alive_;
    platform_->watchActivations([alive] {
        if (auto monitor = alive.lock()) {
            (*monitor)->appDidActivate();
        }
    });
    watchingActivations_ = true;
}

void SelectionMonitor::stop() {
    onChange_ = nullptr;
    platform_->watchActivations({});
    watchingActivations_ = false;
    detach();
}

void SelectionMonitor::attach(bool isRetry) {
    // Ends the former observation first, so at most one is held at a time.
    detach();
    // A fresh attach gets the full number of retries. A retry keeps what is left, or a refusing
    // application would be tried without end.
    if (!isRetry) {
        retriesLeft_ = maxRetries;
    }
    const auto app = platform_->frontmostApplication();
    // Our own windows are not observed. observedApp_ stays empty, and the next activation tries
    // again.
    if (!app || app->pid == platform_->ownProcessId()) {
        return;
    }
    const auto bundleID = app->bundleID ? std::optional<std::string_view>(*app->bundleID) : std::nullopt;
    std::weak_ptr<SelectionMonitor*> alive = alive_;
    auto observed = platform_->observe(app->pid, [alive] {
        if (auto monitor = alive.lock()) {
            (*monitor)->selectionChanged();
        }
    });
    if (!observed.ok()) {
        const auto& failure = observed.error();
        // A failed create is final for this attach, while a refused notification is tried again
        // later.
        if (failure.stage == SelectionObserving::Stage::create) {
            capturelog::error(captureLog::observerCreateFailed(bundleID, failure.code));
            return;
        }
        capturelog::error(captureLog::addNotificationRefused(bundleID, failure.code));
        scheduleRetry(app->pid);
        return;
    }
    capturelog::info(captureLog::observing(bundleID));
    if (app->bundleID) {
        // Kept through detach, so it still names the last observed application afterwards. Without
        // a name the bundle identifier stands in.
        lastObservedApp_ = ObservedApp{*app->bundleID, app->name.value_or(*app->bundleID)};
    }
    observedApp_ = app->pid;
}

void SelectionMonitor::detach() {
    if (observedApp_) {
        platform_->stopObserving();
    }
    observedApp_.reset();
}

void SelectionMonitor::scheduleRetry(pid_t pid) {
    if (retriesLeft_ < 1) {
        capturelog::error(captureLog::givingUpObservingPid(pid));
        return;
    }
    retriesLeft_ -= 1;
    // The task is not awaited and runs on by itself, so it gets the weak pointer and not this.
    retryLater(alive_, pid);
}

QCoro::Task<> SelectionMonitor::retryLater(std::weak_ptr<SelectionMonitor*> alive, pid_t pid) {
    AsyncSleep sleep;
    // The sleep function is copied out and the lock let go before the wait, since the monitor may
    // be destroyed meanwhile.
    if (auto monitor = alive.lock()) {
        sleep = (*monitor)->sleep_;
    }
    if (!sleep) {
        co_return;
    }
    co_await sleep(retryDelay);
    auto monitor = alive.lock();
    if (!monitor) {
        co_return;
    }
    SelectionMonitor& self = **monitor;
    const auto app = self.platform_->frontmostApplication();
    // Things may have moved on during the wait: another application may be in front, or an
    // activation may have attached already. In both cases this retry is out of date.
    if (app && app->pid == pid && !self.observedApp_) {
        self.attach(true);
    }
}

void SelectionMonitor::appDidActivate() {
    attach(false);
    reportAppActivated();
}

void SelectionMonitor::reportAppActivated() {
    if (!onChange_) {
        return;
    }
    // Makes a debounced read that is still waiting see a newer generation and quit, so text is not
    // reported late after this empty one.
    pendingGeneration_ += 1;
    // The copy keeps the function alive while it runs, even if the handler calls stop(), which
    // clears onChange_.
    const auto handler = onChange_;
    handler("", origin_->currentOrigin());
}

void SelectionMonitor::selectionChanged() { handleSelectionChange(alive_); }

QCoro::Task<> SelectionMonitor::handleSelectionChange(std::weak_ptr<SelectionMonitor*> alive) {
    auto monitor = alive.lock();
    if (!monitor || !(*monitor)->onChange_) {
        co_return;
    }
    SelectionMonitor* self = *monitor;
    // Three changes within the debounce get generations 1, 2 and 3. The first two wake, find 3 and
    // return, so the last one alone reads the selection.
    const long generation = ++self->pendingGeneration_;
    const AsyncSleep sleep = self->sleep_;
    const double debounce = self->debounce_;
    monitor.reset();  // hold the monitor only weakly across the wait
    co_await sleep(debounce);
    monitor = alive.lock();
    if (!monitor || generation != self->pendingGeneration_ || !self->onChange_) {
        co_return;
    }
    auto element = self->reader_->focusedElement();
    // A failed focus lookup is passed on as the error of the text, so one check below covers both
    // reads.
    auto text = element.ok() ? self->reader_->selectedText(element.value())
                             : Result<std::optional<std::string>, CaptureError>(Failure{element.error()});
    if (!text.ok()) {
        capturelog::error(captureLog::readingSelectionFailed(describe(text.error())));
        co_return;
    }
    const SelectionOrigin origin = self->origin_->currentOrigin();
    const bool hasText = text.value() && !text.value()->empty();
    capturelog::info(captureLog::selectionChanged(hasText));
    const auto handler = self->onChange_;
    // No selection and an empty selection both reach the handler as an empty text.
    handler(text.value().value_or(""), origin);
}

}  // namespace tone
