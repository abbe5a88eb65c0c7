#pragma once
// One run of a command-line agent, described completely, and one element of its output.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tone {

struct CLIInvocation {
    static constexpr std::chrono::milliseconds defaultTimeout{60'000};

    /// Absolute path of the program; used unchanged, never looked up in PATH.
    std::string executable;
    /// The arguments after the program's own name.
    std::vector<std::string> arguments;
    /// The child's complete environment; nothing of this program's environment is added.
    std::map<std::string, std::string> environment;
    std::string workingDirectory;
    /// Written to the child's standard input as UTF-8, after which the input is closed.
    std::string standardInput;
    /// The longest the whole run may take.
    std::chrono::milliseconds timeout = defaultTimeout;

    bool operator==(const CLIInvocation&) const = default;
};

/// One line of the child's standard output, without its line terminator.
struct CLIOutputLine {
    std::string text;
    bool operator==(const CLIOutputLine&) const = default;
};

/// The child has exited: its exit status, 128 plus the signal number when a signal ended it,
/// or -1 when it could not be collected; and the newest 20 lines of its standard error.
struct CLIOutputFinished {
    std::int32_t exitCode = 0;
    std::string standardError;
    bool operator==(const CLIOutputFinished&) const = default;
};

using CLIOutput = std::variant<CLIOutputLine, CLIOutputFinished>;

/// The whole environment an agent runs with: exactly PATH, HOME, USER and LANG.
struct CLIEnvironment {
    static std::map<std::string, std::string> make(const std::string& executable,
                                                   const std::string& home,
                                                   const std::string& user);
};

}  // namespace tone
