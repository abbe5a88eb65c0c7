#pragma once
// A command-line agent (`claude` or `codex`) as the rewrite provider and the agent tone judge
// both hold it: where it was found, the model it is asked for, the user it runs as, and the
// runner that carries out its runs.

#include <chrono>
#include <optional>
#include <string>

#include "ToneCore/CLIVendor.h"
#include "ToneEngine/CLIAdapter.h"
#include "ToneEngine/CLIInvocation.h"
#include "ToneEngine/CLIRunning.h"

namespace tone {

struct CLIAgent {
    CLIVendor vendor;
    /// None when no executable was located.
    std::optional<std::string> executablePath;
    std::string model;
    std::string home;
    std::string user;
    CLIRunnerRef runner;

    /// One run in `directory`: the adapter's arguments for `instructions`, then
    /// `extraArguments`; `input` handed to the adapter's standard input with the instructions.
    /// Needs `executablePath`.
    CLIInvocation invocation(const std::string& instructions, const std::string& input,
                             const std::string& directory, std::chrono::milliseconds timeout,
                             const CLIArguments& extraArguments = {}) const;
};

}  // namespace tone
