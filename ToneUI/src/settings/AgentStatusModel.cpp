/*
 * Keeps the latest sign-in status per vendor, filled by background probes. Each task walks its
 * vendor list one probe at a time: an answer is stored, announced, and then starts the next probe.
 * Several tasks can be under way together, and tasks_ holds each one until its last callback has
 * run.
 */
#include "ToneUI/settings/AgentStatusModel.h"

#include <QCoreApplication>
#include <QEvent>

namespace tone {

AgentStatusModel::AgentStatusModel(AgentProbe probe, VendorsFunction vendorsInUse,
                                   PathFunction path, QObject* parent)
    : QObject(parent),
      probe_(std::move(probe)),
      vendorsInUse_(std::move(vendorsInUse)),
      path_(std::move(path)) {}

AgentStatusModel::~AgentStatusModel() {
    cancelAll();
}

std::optional<CLISignInStatus> AgentStatusModel::status(CLIVendor vendor) const {
    auto it = status_.find(vendor);
    if (it == status_.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<AgentStatusModel::Task> AgentStatusModel::start(std::vector<CLIVendor> vendors) {
    auto task = std::make_shared<Task>();
    task->vendors = std::move(vendors);
    // Inserted before probing, because a task with no vendors is erased again inside probeNext().
    tasks_.insert(task);
    probeNext(task);
    return task;
}

// With two vendors, next goes 0, 1, 2, and the third call sees 2 >= 2 and retires the task. The
// path is looked up just before each probe, so a change made midway reaches the remaining vendors.
void AgentStatusModel::probeNext(const std::shared_ptr<Task>& task) {
    if (task->stop.stop_requested() || task->next >= task->vendors.size()) {
        tasks_.erase(task);
        if (paneTask_ == task) paneTask_.reset();
        return;
    }
    const CLIVendor vendor = task->vendors[task->next++];
    const std::optional<std::string> path = path_(vendor);
    const std::stop_token stop = task->stop.get_token();
    runner_.run<CLISignInStatus>(
        this, [probe = probe_, vendor, path, stop] { return probe(vendor, path, stop); },
        [this, task, vendor](CLISignInStatus answer) {
            // A cancelled task's answer says nothing about the agent (the run was cut short).
            if (task->stop.stop_requested()) {
                tasks_.erase(task);
                // paneTask_ may already point to a newer refresh, which must be left alone.
                if (paneTask_ == task) paneTask_.reset();
                return;
            }
            status_[vendor] = std::move(answer);
            Q_EMIT statusChanged(vendor);
            probeNext(task);
        });
}

void AgentStatusModel::startPaneRefresh() {
    cancelPaneRefresh();
    paneTask_ = start(vendorsInUse_());
}

// The task stays in tasks_ until its pending answer arrives and is discarded.
void AgentStatusModel::cancelPaneRefresh() {
    if (paneTask_) paneTask_->stop.request_stop();
    paneTask_.reset();
}

void AgentStatusModel::startRefresh() {
    start(vendorsInUse_());
}

void AgentStatusModel::recheck(CLIVendor vendor) {
    start({vendor});
}

void AgentStatusModel::cancelAll() {
    for (const auto& task : tasks_) task->stop.request_stop();
    paneTask_.reset();
}

// Delivering an answer can start the next probe, hence the loop. Call it on this object's own
// thread, as sendPostedEvents requires.
void AgentStatusModel::waitForProbes() {
    while (!tasks_.empty()) {
        runner_.waitForDone();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

}  // namespace tone
