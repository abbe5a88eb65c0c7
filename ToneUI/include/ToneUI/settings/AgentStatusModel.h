#pragma once
// The command-line agents' sign-in states as the settings window shows them. Probes run on
// worker threads; each answer is stored on the main thread under its agent, the last to arrive
// winning. A probe belongs to a task: the Provider pane's refresh (cancelled when the pane goes
// away), a refresh after an engine change, or a re-check (both cancelled only when the window
// closes). An answer that arrives after its task was cancelled is dropped.

#include "ToneCore/CLIVendor.h"
#include "ToneEngine/CLIProbe.h"
#include "ToneUI/settings/BackgroundRunner.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace tone {

/// Asks one agent for its sign-in state; blocks (on a worker thread) until it answers.
using AgentProbe = std::function<CLISignInStatus(
    CLIVendor vendor, const std::optional<std::string>& path, std::stop_token stop)>;

class AgentStatusModel : public QObject {
    Q_OBJECT
public:
    /// The agents to probe and the path of each, read when its probe starts.
    using VendorsFunction = std::function<std::vector<CLIVendor>()>;
    using PathFunction = std::function<std::optional<std::string>(CLIVendor)>;

    AgentStatusModel(AgentProbe probe, VendorsFunction vendorsInUse, PathFunction path,
                     QObject* parent = nullptr);
    ~AgentStatusModel() override;

    std::optional<CLISignInStatus> status(CLIVendor vendor) const;

    /// Probes every agent in use, one after another, as the Provider pane's task.
    void startPaneRefresh();
    /// Cancels the pane's task: the probe under way is stopped and its answer dropped.
    void cancelPaneRefresh();
    /// Probes every agent in use after an engine change; not tied to the pane.
    void startRefresh();
    /// Probes one agent again (Return in the path field, "Re-check", "Check again").
    void recheck(CLIVendor vendor);
    /// Cancels every task (the window closed).
    void cancelAll();

    bool isProbing() const { return !tasks_.empty(); }
    /// Blocks until every probe under way has answered and the answers are applied.
    void waitForProbes();

Q_SIGNALS:
    void statusChanged(tone::CLIVendor vendor);

private:
    struct Task {
        std::stop_source stop;
        std::vector<CLIVendor> vendors;
        std::size_t next = 0;
    };

    std::shared_ptr<Task> start(std::vector<CLIVendor> vendors);
    void probeNext(const std::shared_ptr<Task>& task);

    AgentProbe probe_;
    VendorsFunction vendorsInUse_;
    PathFunction path_;
    std::map<CLIVendor, CLISignInStatus> status_;
    std::set<std::shared_ptr<Task>> tasks_;
    std::shared_ptr<Task> paneTask_;
    BackgroundRunner runner_{4};
};

}  // namespace tone
