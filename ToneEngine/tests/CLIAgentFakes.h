#pragma once
// Fake `claude` and `codex` executables: small shell scripts written into a temporary home.
// Each records what it was given (arguments, standard input, environment, working folder and
// the schema file found there) into $HOME/agent-log, then runs the test's own script body,
// which prints the agent's JSON event lines.

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CLITestSupport.h"
#include "ToneEngine/ProcessCLIRunner.h"

namespace tone::testing {

class FakeAgentHome {
public:
    /// Writes the fake at home/.local/bin/<name> and answers its path.
    std::string install(const std::string& name, const std::string& body) {
        const auto path = home_.path() / ".local/bin" / name;
        writeExecutable(
            path,
            "#!/bin/sh\n"
            "log=\"$HOME/agent-log\"; mkdir -p \"$log\"\n"
            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$log/args\"\n"
            "tr '\\0' '\\n' < /proc/$$/environ > \"$log/env\"\n"
            "pwd -P > \"$log/cwd\"\n"
            "if [ -f quorvel-schema.json ]; then cp quorvel-schema.json \"$log/schema\"; fi\n"
            "cat > \"$log/stdin\"\n" +
                body + "\n");
        return path.string();
    }

    std::string home() const { return home_.str(); }
    const std::filesystem::path& homePath() const { return home_.path(); }
    /// Where the runs' private folders are made.
    const std::filesystem::path& runParent() const { return runs_.path(); }
    bool runParentIsEmpty() const { return std::filesystem::is_empty(runs_.path()); }

    std::vector<std::string> arguments() const {
        std::vector<std::string> args;
        std::istringstream in(log("args"));
        for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
        return args;
    }
    std::string standardInput() const { return log("stdin"); }
    std::string environment() const { return log("env"); }
    std::string workingFolder() const {
        auto folder = log("cwd");
        if (!folder.empty()) folder.pop_back();
        return folder;
    }
    std::string schema() const { return log("schema"); }
    bool ran() const { return std::filesystem::exists(home_.path() / "agent-log/args"); }

    /// The four entries the child must see, in the order the runner passes them.
    std::string expectedEnvironment(const std::string& executable, const std::string& user) const {
        const auto folder = std::filesystem::path(executable).parent_path().string();
        return "HOME=" + home() + "\nLANG=en_US.UTF-8\nPATH=" + folder +
               ":/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin\nUSER=" + user + "\n";
    }

    static std::shared_ptr<const CLIRunning> runner() {
        return std::make_shared<const ProcessCLIRunner>();
    }

private:
    std::string log(const char* name) const { return readFile(home_.path() / "agent-log" / name); }

    TempFolder home_;
    TempFolder runs_;
};

/// A runner that answers one line "partial", then a fixed stream end (normal, or the given
/// failure), and keeps the invocation it was given.
class ScriptedRunner final : public CLIRunning {
public:
    explicit ScriptedRunner(std::optional<ProviderError> failure) : failure_(std::move(failure)) {}
    CLIOutputStream run(const CLIInvocation& invocation) const override {
        seen = invocation;
        auto [stream, producer] = CLIOutputStream::make();
        producer.yield(CLIOutputLine{"partial"});
        if (failure_)
            producer.fail(*failure_);
        else
            producer.finish();
        return std::move(stream);
    }
    mutable std::optional<CLIInvocation> seen;

private:
    std::optional<ProviderError> failure_;
};

/// A script body printing each line as it stands.
inline std::string printLines(const std::vector<std::string>& lines) {
    std::string body;
    for (const auto& line : lines) {
        std::string quoted;
        for (char c : line) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        body += "printf '%s\\n' '" + quoted + "'\n";
    }
    return body;
}

}  // namespace tone::testing
