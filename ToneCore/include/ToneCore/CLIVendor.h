#pragma once
// The two command-line agents (`claude`, `codex`): their names, the folders searched for their
// executables, their sign-in status arguments and hints, and the user's explicit paths.

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ToneCore/Result.h"

namespace tone {

enum class CLIVendor { claudeCode, codex };

/// Every agent, in the order the first-run window lists them.
inline constexpr std::array<CLIVendor, 2> allCLIVendors{CLIVendor::claudeCode, CLIVendor::codex};

std::string_view rawValue(CLIVendor vendor);
std::optional<CLIVendor> cliVendorFromRawValue(std::string_view raw);

/// Coded as the bare raw-value string; any other string (or type) fails.
nlohmann::json toJson(CLIVendor vendor);
Result<CLIVendor, JsonError> cliVendorFromJson(const nlohmann::json& json);

/// "Claude Code" / "Codex".
std::string_view displayName(CLIVendor vendor);
/// The executable's file name: "claude" / "codex".
std::string_view executableName(CLIVendor vendor);
/// The arguments of the sign-in status command, without the executable.
std::vector<std::string> statusArguments(CLIVendor vendor);
/// Shown after the settings window's own words when the agent is missing.
std::string_view installHint(CLIVendor vendor);
/// Shown after the settings window's own words when the agent is signed out.
std::string_view signInHint(CLIVendor vendor);

/// The folders searched for the executable, in search order. Depends only on `home`, never on
/// which folders exist or on the process's PATH.
std::vector<std::filesystem::path> searchDirectories(CLIVendor vendor,
                                                     const std::filesystem::path& home);

/// The executable path the user set per agent, keyed by the agent's raw value. Keys that are
/// not raw values are kept (and written back) but never looked up.
struct CLIPaths {
    std::map<std::string, std::string> byVendor;

    CLIPaths() = default;
    explicit CLIPaths(const std::map<CLIVendor, std::string>& paths);

    /// The stored path for the agent, or nothing.
    std::optional<std::string> operator[](CLIVendor vendor) const;
    /// Stores a path (an empty one too) under the agent's raw value; nothing removes the key.
    void set(CLIVendor vendor, std::optional<std::string> path);

    bool operator==(const CLIPaths&) const = default;

    /// The bare object {"claudeCode": "/path"}; reading accepts any object of strings.
    nlohmann::json toJson() const;
    static Result<CLIPaths, JsonError> fromJson(const nlohmann::json& json);
};

}  // namespace tone
