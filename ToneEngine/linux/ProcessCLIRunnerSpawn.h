#pragma once
// Starting an agent as a child process: posix_spawn into a process group of its own, with
// pipes for its three standard streams and nothing else of ours inherited.

#include <sys/types.h>

#include <string>
#include <utility>

#include "ToneCore/Result.h"
#include "ToneEngine/CLIInvocation.h"

namespace tone::detail {

/// Owns one file descriptor; closes it on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

/// A started child and this program's ends of its three pipes (all close-on-exec).
struct SpawnedChild {
    pid_t pid = -1;  // also the id of the child's own process group
    UniqueFd standardInputWrite;
    UniqueFd standardOutputRead;
    UniqueFd standardErrorRead;
};

/// Starts the child. On failure every descriptor made so far is closed and the answer is the
/// system's description of the error (a missing executable or working folder fails here).
Result<SpawnedChild, std::string> spawnChild(const CLIInvocation& invocation);

}  // namespace tone::detail
