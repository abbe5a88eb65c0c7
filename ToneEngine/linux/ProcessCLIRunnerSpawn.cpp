#include "ProcessCLIRunnerSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "CLISystemError.h"

namespace tone::detail {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// Keeps a descriptor away from 0, 1 and 2: when this program runs without standard streams a
// pipe may land there, and the child's dup2 of one pipe onto 0..2 would then clobber another.
Result<UniqueFd, int> aboveStandardStreams(int fd) {
    if (fd > 2) return UniqueFd(fd);
    UniqueFd original(fd);
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return Failure(errno);
    return UniqueFd(moved);
}

// Both ends close-on-exec from birth, so a child that another thread starts at the same moment
// never inherits them (an inherited write end would keep our reader from seeing end of input).
Result<Pipe, int> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Failure(errno);
    auto read = aboveStandardStreams(fds[0]);
    auto write = aboveStandardStreams(fds[1]);
    if (!read) return Failure(read.error());
    if (!write) return Failure(write.error());
    return Pipe{std::move(read).value(), std::move(write).value()};
}

std::vector<std::string> environmentEntries(const std::map<std::string, std::string>& env) {
    std::vector<std::string> entries;
    entries.reserve(env.size());
    for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
    return entries;
}

// A null-terminated array of pointers into `strings`, which must outlive it.
std::vector<char*> cStringArray(std::vector<std::string>& strings) {
    std::vector<char*> array;
    array.reserve(strings.size() + 1);
    for (auto& s : strings) array.push_back(s.data());
    array.push_back(nullptr);
    return array;
}

// Spawn attributes and file actions, destroyed on every path.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;

    SpawnSetup() {
        ::posix_spawnattr_init(&attributes);
        ::posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// New process group (its id is the child's pid), empty signal mask, every signal at its
// default action: the child must not inherit SIGPIPE ignored or signals blocked by us.
void setAttributes(posix_spawnattr_t& attributes) {
    sigset_t none;
    sigset_t all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// The pipes onto 0, 1 and 2, every other descriptor closed, then the working folder.
int addFileActions(posix_spawn_file_actions_t& actions, const Pipe& in, const Pipe& out,
                   const Pipe& err, const std::string& folder) {
    if (int e = ::posix_spawn_file_actions_adddup2(&actions, in.read.get(), 0)) return e;
    if (int e = ::posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1)) return e;
    if (int e = ::posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2)) return e;
    if (int e = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3)) return e;
    return ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
}

}  // namespace

Result<SpawnedChild, std::string> spawnChild(const CLIInvocation& invocation) {
    auto in = makePipe();
    if (!in) return Failure(systemErrorText(in.error()));
    auto out = makePipe();
    if (!out) return Failure(systemErrorText(out.error()));
    auto err = makePipe();
    if (!err) return Failure(systemErrorText(err.error()));

    SpawnSetup setup;
    setAttributes(setup.attributes);
    if (int e = addFileActions(setup.actions, in.value(), out.value(), err.value(),
                               invocation.workingDirectory))
        return Failure(systemErrorText(e));

    std::vector<std::string> argStrings{invocation.executable};
    argStrings.insert(argStrings.end(), invocation.arguments.begin(), invocation.arguments.end());
    auto envStrings = environmentEntries(invocation.environment);
    auto argv = cStringArray(argStrings);
    auto envp = cStringArray(envStrings);

    pid_t pid = -1;
    if (int e = ::posix_spawn(&pid, invocation.executable.c_str(), &setup.actions,
                              &setup.attributes, argv.data(), envp.data()))
        return Failure(systemErrorText(e));

    // Our copies of the child's ends close here (with `in`, `out` and `err`), so a reader sees
    // end of input once every process holding the other end has closed it.
    return SpawnedChild{pid, std::move(in.value().write), std::move(out.value().read),
                        std::move(err.value().read)};
}

}  // namespace tone::detail
