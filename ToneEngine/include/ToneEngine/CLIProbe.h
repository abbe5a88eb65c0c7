#pragma once
// Whether a command-line agent is installed and signed in: the agent's own status command,
// run with a short time-out, and its answer read into a sign-in status.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "ToneCore/CLIVendor.h"
#include "ToneEngine/CLILocator.h"
#include "ToneEngine/CLIRunning.h"

namespace tone {

struct CLISignInStatus {
    enum class Kind { broken, signedIn, notFound, signedOut, signedInWithAPIKey };

    Kind kind = Kind::notFound;
    /// broken: the unreadable answer, or why the run failed.
    std::string detail;
    /// signedIn: as the agent reported them, each possibly absent.
    std::optional<std::string> account;
    std::optional<std::string> plan;

    static CLISignInStatus broken(std::string text) {
        return {Kind::broken, std::move(text), {}, {}};
    }
    static CLISignInStatus signedIn(std::optional<std::string> account,
                                    std::optional<std::string> plan) {
        return {Kind::signedIn, {}, std::move(account), std::move(plan)};
    }
    static CLISignInStatus notFound() { return {Kind::notFound, {}, {}, {}}; }
    static CLISignInStatus signedOut() { return {Kind::signedOut, {}, {}, {}}; }
    static CLISignInStatus signedInWithAPIKey() { return {Kind::signedInWithAPIKey, {}, {}, {}}; }

    /// The case name: "broken", "signedIn", "notFound", "signedOut", "signedInWithAPIKey".
    std::string_view name() const;
    bool isSignedIn() const { return kind == Kind::signedIn || kind == Kind::signedInWithAPIKey; }

    bool operator==(const CLISignInStatus&) const = default;
};

std::string_view rawValue(CLISignInStatus::Kind kind);
std::optional<CLISignInStatus::Kind> cliSignInStatusKindFromRawValue(std::string_view raw);

struct CLIProbe {
    static constexpr std::chrono::milliseconds timeout{15'000};
    /// The `authMethod` by which `claude` reports a sign-in with a personal web account.
    static constexpr std::string_view claudeWebAccountMethod = "claude.ai";

    CLILocator locator;
    std::string home;
    std::string user;
    CLIRunnerRef runner;

    CLIProbe(std::string home, std::string user, CLIRunnerRef runner);

    std::optional<std::string> locate(CLIVendor vendor,
                                      const std::optional<std::string>& path) const;

    /// Blocks until the status command has answered (at most the time-out); never fails.
    /// Stop on `stop` ends the run early.
    CLISignInStatus status(CLIVendor vendor, const std::optional<std::string>& path,
                           std::stop_token stop = {}) const;

    /// "none" without an agent; otherwise the name of `status`.
    std::string statusName(std::optional<CLIVendor> vendor, const std::optional<std::string>& path,
                           std::stop_token stop = {}) const;

    /// Reads one answer of the status command.
    static CLISignInStatus parse(CLIVendor vendor, std::int32_t exitCode,
                                 const std::string& output);
};

}  // namespace tone
