/*
 * Starts a command-line child and returns a stream that carries its output lines and then one
 * ending: finished with an exit code, or failed. `run` spawns the child, counts it and hands it to
 * a detached thread, which supervises it until it is reaped, uncounts it and ends the stream. The
 * process-wide count, guarded by its mutex, is what `waitUntilNoChildren` sleeps on. Failures to
 * start also travel through the stream, so a caller has one place to look for errors.
 */
#include "ToneEngine/ProcessCLIRunner.h"

#include <signal.h>
#include <sys/wait.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "ProcessCLIRunnerLoop.h"
#include "ProcessCLIRunnerSpawn.h"

namespace tone {

namespace {

ProviderError startFailure(std::string text) {
    return ProviderError::unavailable(ProviderAvailability::Reason::cliFailed(std::move(text)));
}

// Every child from its start until it has been reaped, so that quitting can wait for them.
struct ChildCount {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
};

ChildCount& children() {
    static ChildCount count;
    return count;
}

// Called with +1 before a supervisor starts and -1 after the child is reaped, so the count does
// not drop below zero.
void countChild(int change) {
    ChildCount& count = children();
    {
        std::lock_guard lock(count.mutex);
        count.running += change;
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    count.changed.notify_all();
}

// One thread per run carries the child to its end and then ends the stream exactly once. It
// never waits on the consumer: the stream's buffer is unbounded.
void startSupervisor(CLIOutputStream::Producer producer, detail::SpawnedChild child,
                     std::string input, detail::ChildRunTimings timings) {
    // The thread owns its copies of the input and timings because `run` returns, and the
    // invocation may be gone, long before the child ends.
    std::thread([producer, child = std::move(child), input = std::move(input), timings]() mutable {
        auto onLine = [&producer](std::string line) {
            producer.yield(CLIOutputLine{std::move(line)});
        };
        auto end =
            detail::superviseChild(std::move(child), input, timings, onLine, producer.stopToken());
        // Uncounted before the stream ends, so a consumer that has seen the ending no longer finds
        // this child in `runningChildren`.
        countChild(-1);
        // A recorded failure wins over the exit code: a child that exits with 0 after being told
        // to stop for a time-out is still reported as timed out.
        if (!end.failure) {
            producer.yield(CLIOutputFinished{end.exitCode, std::move(end.standardError)});
            producer.finish();
        } else if (*end.failure == detail::ChildRunFailure::timedOut) {
            producer.fail(
                ProviderError::transport(ProcessCLIRunner::timeoutMessage(timings.timeout)));
        } else {
            producer.fail(ProviderError::cancelled());
        }
    }).detach();
}

}  // namespace

int ProcessCLIRunner::runningChildren() {
    ChildCount& count = children();
    std::lock_guard lock(count.mutex);
    return count.running;
}

bool ProcessCLIRunner::waitUntilNoChildren(std::chrono::steady_clock::time_point deadline) {
    ChildCount& count = children();
    std::unique_lock lock(count.mutex);
    // False means the deadline passed with children still running. The predicate is tested first,
    // so with no children this returns true without waiting.
    return count.changed.wait_until(lock, deadline, [&count] { return count.running == 0; });
}

std::string ProcessCLIRunner::timeoutMessage(std::chrono::milliseconds timeout) {
    // The cast drops fractions: 2,500 ms reads as 2 seconds, and 999 ms becomes 0 and takes the
    // wording without a number.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
    if (seconds < 1) return "It didn't answer in time.";
    return "It didn't answer within " + std::to_string(seconds) + " seconds.";
}

CLIOutputStream ProcessCLIRunner::run(const CLIInvocation& invocation) const {
    auto [stream, producer] = CLIOutputStream::make();
    auto child = detail::spawnChild(invocation);
    if (!child) {
        producer.fail(startFailure(child.error()));
        return std::move(stream);
    }
    detail::ChildRunTimings timings;
    timings.timeout = invocation.timeout;
    timings.killDelay = killDelay;
    timings.pipeAbandonDelay = pipeAbandonDelay;
    timings.shutdownKillDelay = shutdownKillDelay;
    // Copied out because `child` is moved away below, and the catch block still needs the id.
    const pid_t pid = child.value().pid;
    // Must come before the thread starts; otherwise a quick child could be uncounted first, or a
    // quitting program could see zero while this one runs.
    countChild(+1);
    try {
        startSupervisor(producer, std::move(child).value(), invocation.standardInput, timings);
    } catch (const std::system_error& error) {
        // No thread to watch the child: stop it at once rather than leave it unsupervised.
        ::killpg(pid, SIGKILL);
        // SIGKILL cannot be caught, so this blocking wait is short. It reaps the child, which
        // would otherwise remain a zombie.
        int status = 0;
        ::waitpid(pid, &status, 0);
        countChild(-1);
        producer.fail(startFailure(error.code().message()));
    }
    // A structured binding is not moved implicitly on return, hence the explicit move.
    return std::move(stream);
}

}  // namespace tone
