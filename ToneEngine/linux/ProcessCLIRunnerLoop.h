#pragma once
// Carries one started child to its end on the calling thread: writes its standard input,
// reads its standard output and error line by line, enforces the time-out, stops its process
// group on time-out or cancellation, and reaps it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "ProcessCLIRunnerSpawn.h"

namespace tone::detail {

struct ChildRunTimings {
    std::chrono::milliseconds timeout{60'000};
    /// From SIGTERM to SIGKILL of the child's group.
    std::chrono::milliseconds killDelay{2'000};
    /// The same once the engine shuts down (the program is quitting): shorter.
    std::chrono::milliseconds shutdownKillDelay{200};
    /// After SIGKILL, how long pipes may stay open before they are given up: only a process
    /// outside the child's group can still hold them then.
    std::chrono::milliseconds pipeAbandonDelay{1'000};
    /// Exit polling interval when the kernel offers no process descriptor.
    std::chrono::milliseconds exitPollInterval{2};
};

/// The first failure recorded for a run; a run without one ended with the child's exit.
enum class ChildRunFailure { timedOut, cancelled };

struct ChildRunEnd {
    std::optional<ChildRunFailure> failure;
    std::int32_t exitCode = 0;
    std::string standardError;  // the newest 20 lines, joined with "\n"
};

/// Runs until both output pipes have ended and the child has been reaped, then closes every
/// descriptor of the run. `onLine` receives each standard-output line as soon as it is read.
/// Stop requested on `stop`, or the engine's shutdown, counts as cancellation.
ChildRunEnd superviseChild(SpawnedChild child, const std::string& standardInput,
                           const ChildRunTimings& timings,
                           const std::function<void(std::string)>& onLine, std::stop_token stop);

}  // namespace tone::detail
