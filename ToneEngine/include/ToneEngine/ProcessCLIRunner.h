#pragma once
// Runs an agent as a child process in a process group of its own and streams its output.

#include <chrono>
#include <string>

#include "ToneEngine/CLIRunning.h"

namespace tone {

class ProcessCLIRunner final : public CLIRunning {
public:
    /// From SIGTERM to SIGKILL of the child's group, on a time-out or cancellation.
    std::chrono::milliseconds killDelay{2'000};
    /// After SIGKILL, how long output pipes may stay open before they are given up (only a
    /// process that left the child's group can still hold them then).
    std::chrono::milliseconds pipeAbandonDelay{1'000};
    /// From SIGTERM to SIGKILL once the engine shuts down (EngineShutdown.h): quitting does
    /// not wait for an agent that ignores SIGTERM.
    std::chrono::milliseconds shutdownKillDelay{200};

    CLIOutputStream run(const CLIInvocation& invocation) const override;

    /// "It didn't answer within 60 seconds." for 60 s; under one second "It didn't answer in
    /// time." Fractions of a second are ignored.
    static std::string timeoutMessage(std::chrono::milliseconds timeout);

    /// The children that runners of this process have started and not yet reaped.
    static int runningChildren();
    /// Waits until no child is running or `deadline` has passed; true when none runs.
    static bool waitUntilNoChildren(std::chrono::steady_clock::time_point deadline);
};

}  // namespace tone
