/*
 * Drives one child process from a single thread with a ppoll loop over its pipes, an exit
 * descriptor and a wake-up event. Each pass of `step` waits for the nearest deadline or a ready
 * descriptor, serves what is ready, then applies the deadlines, which escalate from SIGTERM to
 * SIGKILL to giving up the pipes. The child is reaped only after both output pipes are closed,
 * which keeps its process id reserved for as long as a signal may still be sent. The first failure
 * recorded decides how the run is reported.
 */
#include "ProcessCLIRunnerLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "ToneEngine/CLILineReader.h"
#include "ToneEngine/EngineShutdown.h"

namespace tone::detail {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t readBufferSize = 16384;
constexpr std::size_t writeChunkSize = 65536;
// Wait bound when no event descriptor could be made for cancellation.
constexpr std::chrono::milliseconds cancelPollInterval{20};

// A descriptor that becomes readable when the child exits. Called through syscall(): the
// glibc 2.36 header declares pidfd_open without C linkage for C++.
int openProcessDescriptor(pid_t pid) {
    // Gives -1 on a kernel without this call; `waitTime` then falls back to polling for the exit.
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Writing into a pipe whose reader has gone raises SIGPIPE in the writing thread. This thread
// keeps SIGPIPE blocked while it runs and takes a raised one off its pending set, so the
// program's own disposition (and every other thread) is left untouched.
class SigpipeBlock {
public:
    // The mask belongs to the calling thread, so construction and destruction must happen on the
    // same one.
    SigpipeBlock() {
        ::sigemptyset(&pipeOnly_);
        ::sigaddset(&pipeOnly_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_);
    }
    ~SigpipeBlock() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

    void consumePending() {
        const timespec now{0, 0};
        // The zero time-out makes this a check, not a wait: it returns at once when no SIGPIPE is
        // pending.
        while (::sigtimedwait(&pipeOnly_, nullptr, &now) == SIGPIPE) {
        }
    }

private:
    sigset_t pipeOnly_;
    sigset_t previous_;
};

// Decodes a wait status the way shells do. The low seven bits hold a terminating signal, so
// SIGKILL (9) gives 137; otherwise the next byte is the exit code, so 0x0300 gives 3.
std::int32_t exitCodeOf(int status) {
    if ((status & 0x7f) != 0) return 128 + (status & 0x7f);
    return (status >> 8) & 0xff;
}

// Keeps references to the input and the line handler, so both must outlive it. `superviseChild`
// ensures this by using it as a temporary within one call.
class Supervisor {
public:
    Supervisor(SpawnedChild child, const std::string& input, const ChildRunTimings& timings,
               const std::function<void(std::string)>& onLine, std::stop_token stop)
        : child_(std::move(child)),
          input_(input),
          timings_(timings),
          onLine_(onLine),
          stop_(std::move(stop)),
          timeoutAt_(Clock::now() + timings.timeout) {}

    ChildRunEnd run() {
        prepareDescriptors();
        {
            const int wake = wake_.get();
            auto wakeUp = [wake] {
                const std::uint64_t one = 1;
                [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
            };
            // If stop was requested earlier, the callback runs right here in the constructor, so
            // an early request is not lost. Leaving this block destroys both callbacks, waiting
            // for one that is running elsewhere, before `wake_` is closed; otherwise a late write
            // could hit a reused descriptor.
            std::stop_callback onStop(stop_, wakeUp);
            std::stop_callback onShutdown(engineShutdownToken(), wakeUp);
            while (!(pipesDone() && reaped_)) step();
        }
        child_ = SpawnedChild{};
        pidfd_.reset();
        wake_.reset();
        return ChildRunEnd{failure_, exitCode_, errorLines_.joined()};
    }

private:
    void prepareDescriptors() {
        // One thread serves all pipes, so no call may block: a child stuck on a full output pipe
        // while we are stuck writing its input would deadlock.
        setNonBlocking(child_.standardInputWrite.get());
        setNonBlocking(child_.standardOutputRead.get());
        setNonBlocking(child_.standardErrorRead.get());
        // Closing at once gives the child end of input instead of leaving it waiting for bytes
        // that will not come.
        if (input_.empty()) child_.standardInputWrite.reset();
        pidfd_.reset(openProcessDescriptor(child_.pid));
        wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    }

    // The input pipe is left out on purpose: a child may exit without reading it, and `tryReap`
    // closes it then.
    bool pipesDone() const {
        return !child_.standardOutputRead.valid() && !child_.standardErrorRead.valid();
    }

    void step() {
        if (pipesDone() && !reaped_) {
            tryReap();
            // Nothing is left to wake the loop after reaping, so waiting again would only sleep
            // until a deadline.
            if (reaped_) return;
        }
        waitForEvents();
        checkDeadlines(Clock::now());
    }

    void waitForEvents() {
        std::vector<pollfd> fds;
        auto watch = [&fds](const UniqueFd& fd, short events) {
            if (fd.valid()) fds.push_back({fd.get(), events, 0});
        };
        watch(child_.standardInputWrite, POLLOUT);
        watch(child_.standardOutputRead, POLLIN);
        watch(child_.standardErrorRead, POLLIN);
        watch(wake_, POLLIN);
        // Watched only once the outputs have ended. An exited child keeps this descriptor
        // readable, so watching it earlier would spin the loop while a descendant holds a pipe
        // open. `handleReady` has no branch for it; the next `step` reaps.
        if (pipesDone()) watch(pidfd_, POLLIN);

        const auto wait = waitTime();
        const timespec limit{static_cast<time_t>(wait.count() / 1'000'000'000),
                             static_cast<long>(wait.count() % 1'000'000'000)};
        // A time-out or an interrupting signal just returns; the caller checks the deadlines
        // either way.
        if (::ppoll(fds.data(), fds.size(), &limit, nullptr) <= 0) return;
        // Hang-ups and errors are reported without being asked for, so a pipe closed by the child
        // also reaches its handler, where the read or write finds the end.
        for (const auto& fd : fds)
            if (fd.revents != 0) handleReady(fd.fd);
    }

    // Takes the nearest deadline still open. Each one drops out once it has been handled, since a
    // past deadline left in would make the wait zero and the loop spin. The 24 hours are only an
    // upper bound.
    std::chrono::nanoseconds waitTime() const {
        const auto now = Clock::now();
        auto until = now + std::chrono::hours(24);
        if (!timedOut_) until = std::min(until, timeoutAt_);
        if (killAt_ && !killSent_) until = std::min(until, *killAt_);
        if (abandonAt_ && !pipesDone()) until = std::min(until, *abandonAt_);
        if (pipesDone() && !pidfd_.valid())
            until = std::min(until, now + timings_.exitPollInterval);
        if (!wake_.valid()) until = std::min(until, now + cancelPollInterval);
        // A deadline may have passed already, and ppoll rejects a negative time.
        return std::max(std::chrono::nanoseconds(0), until - now);
    }

    void handleReady(int fd) {
        if (fd == child_.standardInputWrite.get())
            writeInput();
        else if (fd == child_.standardOutputRead.get())
            readFrom(child_.standardOutputRead, outReader_, onLine_);
        else if (fd == child_.standardErrorRead.get())
            readFrom(child_.standardErrorRead, errReader_,
                     [this](std::string line) { errorLines_.append(std::move(line)); });
        else if (fd == wake_.get())
            noticeStop();
    }

    // Writes at most one chunk per wake-up so that output and deadlines get their turn. If the
    // pipe takes full chunks, 150,000 bytes go out as 65,536, 65,536 and 18,928; a shorter write
    // just advances `written_` less.
    void writeInput() {
        const auto rest = input_.size() - written_;
        const auto n = ::write(child_.standardInputWrite.get(), input_.data() + written_,
                               std::min(rest, writeChunkSize));
        if (n > 0) {
            written_ += static_cast<std::size_t>(n);
            // Closing after the last byte is what tells the child its input is complete.
            if (written_ == input_.size()) child_.standardInputWrite.reset();
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // The child no longer reads its input (EPIPE) or the pipe failed: stop writing.
            if (n < 0 && errno == EPIPE) sigpipe_.consumePending();
            child_.standardInputWrite.reset();
        }
    }

    // One read per wake-up, of at most 16,384 bytes, keeps a chatty pipe from starving the others.
    // EAGAIN and EINTR leave the pipe open for a later try; end of file or another error finishes
    // the reader and closes it.
    void readFrom(UniqueFd& fd, CLILineReader& reader, const CLILineReader::LineHandler& onLine) {
        const auto n = ::read(fd.get(), buffer_.data(), buffer_.size());
        if (n > 0) {
            reader.append(std::string_view(buffer_.data(), static_cast<std::size_t>(n)), onLine);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            reader.finish(onLine);
            fd.reset();
        }
    }

    void noticeStop() {
        std::uint64_t count = 0;
        // Reading resets the event counter to zero; left unread, it would make every following
        // ppoll return at once.
        [[maybe_unused]] auto n = ::read(wake_.get(), &count, sizeof count);
        stopIfAsked(Clock::now());
    }

    // A consumer that stopped listening, or the program quitting: the child's group is
    // stopped, at once and for good when quitting.
    void stopIfAsked(Clock::time_point now) {
        const bool quitting = engineShutdownToken().stop_requested();
        if (!quitting && !stop_.stop_requested()) return;
        record(ChildRunFailure::cancelled);
        terminate(now);
        // Applies even when SIGTERM went out earlier: with the default timings, a kill due in
        // 2,000 ms moves up to 200 ms. Taking the minimum means the kill is never postponed.
        if (quitting && killAt_) killAt_ = std::min(*killAt_, now + timings_.shutdownKillDelay);
    }

    // With the default timings an unresponsive child gets SIGTERM at 60 s and SIGKILL at 62 s, and
    // pipes still open at 63 s are given up.
    void checkDeadlines(Clock::time_point now) {
        // Without the wake-up event nothing signals a stop, so it is looked up on each pass, at
        // most about 20 ms apart.
        if (!wake_.valid()) stopIfAsked(now);
        if (!timedOut_ && now >= timeoutAt_) {
            timedOut_ = true;
            record(ChildRunFailure::timedOut);
            terminate(now);
        }
        if (killAt_ && !killSent_ && now >= *killAt_) {
            killSent_ = true;
            if (!reaped_) ::killpg(child_.pid, SIGKILL);
            abandonAt_ = now + timings_.pipeAbandonDelay;
        }
        if (abandonAt_ && now >= *abandonAt_ && !pipesDone()) abandonPipes();
    }

    // Signals go to the whole group, so processes the agent started in it stop with it. The
    // child is signalled only while unreaped: after reaping its id may belong to another
    // process. An unreaped child keeps its group id reserved even after it has exited.
    void terminate(Clock::time_point now) {
        // Only the first call counts; a second reason to stop must not restart the delay before
        // SIGKILL.
        if (reaped_ || termSent_) return;
        termSent_ = true;
        ::killpg(child_.pid, SIGTERM);
        killAt_ = now + timings_.killDelay;
    }

    // Finishes both readers just as end of file would, then closes the pipes, which makes
    // `pipesDone` true and lets the loop go on to reaping.
    void abandonPipes() {
        outReader_.finish(onLine_);
        errReader_.finish([this](std::string line) { errorLines_.append(std::move(line)); });
        child_.standardOutputRead.reset();
        child_.standardErrorRead.reset();
        child_.standardInputWrite.reset();
    }

    void tryReap() {
        int status = 0;
        const pid_t r = ::waitpid(child_.pid, &status, WNOHANG);
        // Zero means the child has closed its outputs but is still running; the loop goes back to
        // waiting, with the deadlines still in force.
        if (r == 0) return;
        reaped_ = true;
        // If waitpid itself fails there is no status to decode, so the code is -1 and the child
        // counts as reaped, which lets the loop end.
        exitCode_ = r > 0 ? exitCodeOf(status) : -1;
        // The child is gone; a descendant that kept its input open gets no more of it.
        child_.standardInputWrite.reset();
    }

    void record(ChildRunFailure failure) {
        // The first cause stays: a run cancelled shortly before its time-out is still reported as
        // cancelled.
        if (!failure_) failure_ = failure;
    }

    SpawnedChild child_;
    const std::string& input_;
    std::size_t written_ = 0;
    ChildRunTimings timings_;
    const std::function<void(std::string)>& onLine_;
    std::stop_token stop_;
    SigpipeBlock sigpipe_;
    UniqueFd pidfd_;
    UniqueFd wake_;
    std::array<char, readBufferSize> buffer_{};
    CLILineReader outReader_;
    CLILineReader errReader_;
    CLIErrorLines errorLines_;
    Clock::time_point timeoutAt_;
    std::optional<Clock::time_point> killAt_;
    std::optional<Clock::time_point> abandonAt_;
    bool timedOut_ = false;
    bool termSent_ = false;
    bool killSent_ = false;
    bool reaped_ = false;
    std::int32_t exitCode_ = 0;
    std::optional<ChildRunFailure> failure_;
};

}  // namespace

ChildRunEnd superviseChild(SpawnedChild child, const std::string& standardInput,
                           const ChildRunTimings& timings,
                           const std::function<void(std::string)>& onLine, std::stop_token stop) {
    return Supervisor(std::move(child), standardInput, timings, onLine, std::move(stop)).run();
}

}  // namespace tone::detail
