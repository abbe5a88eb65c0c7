/*
 * Pins the fixed text, arguments and search folders that belong to each CLIVendor, and the way
 * CLIPaths holds one path per vendor and turns itself into JSON and back. CLIPaths is keyed by the
 * vendor's raw string, which is why the raw values must stay exact: the same strings appear as
 * keys in stored JSON.
 */
#include "ToneCore/CLIVendor.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tone;
using nlohmann::json;

TEST(CLIVendor, NamesHintsAndStatusArguments) {
    ASSERT_EQ(allCLIVendors.size(), 2u);
    EXPECT_EQ(allCLIVendors[0], CLIVendor::claudeCode);
    EXPECT_EQ(displayName(CLIVendor::claudeCode), "Claude Code");
    EXPECT_EQ(displayName(CLIVendor::codex), "Codex");
    EXPECT_EQ(executableName(CLIVendor::claudeCode), "claude");
    EXPECT_EQ(executableName(CLIVendor::codex), "codex");
    EXPECT_EQ(statusArguments(CLIVendor::claudeCode),
              (std::vector<std::string>{"auth", "status", "--json"}));
    EXPECT_EQ(statusArguments(CLIVendor::codex), (std::vector<std::string>{"login", "status"}));
    EXPECT_EQ(installHint(CLIVendor::claudeCode),
              "Install Claude Code, then run `claude auth login`.");
    EXPECT_EQ(installHint(CLIVendor::codex), "Install Codex, then run `codex login`.");
    EXPECT_EQ(signInHint(CLIVendor::claudeCode), "Run `claude auth login` in a terminal.");
    EXPECT_EQ(signInHint(CLIVendor::codex), "Run `codex login` in a terminal.");
}

TEST(CLIVendor, CodedAsExactRawValue) {
    EXPECT_EQ(toJson(CLIVendor::claudeCode), json("claudeCode"));
    EXPECT_EQ(cliVendorFromJson(json("codex")).value(), CLIVendor::codex);
    // "Codex" differs by case alone, and "claude" is the executable's name, not the raw value. The
    // number and the object show that a wrong JSON type gives an error result instead of an
    // exception.
    for (const json& bad : {json("Codex"), json("claude"), json(0), json::object()}) {
        EXPECT_FALSE(cliVendorFromJson(bad).ok()) << bad.dump();
    }
    EXPECT_EQ(cliVendorFromRawValue("claudecode"), std::nullopt);
}

TEST(CLIVendor, SearchDirectoriesInOrder) {
    const std::filesystem::path home = "/home/ada";
    const std::vector<std::filesystem::path> claude{
        "/home/ada/.local/bin", "/home/ada/.claude/local", "/opt/homebrew/bin",
        "/usr/local/bin",       "/home/ada/.bun/bin",      "/home/ada/.volta/bin"};
    // The codex list is the claude list with .codex/bin put in second place, so .claude/local is
    // still searched. Vector equality also compares order, so moving a folder fails the test.
    const std::vector<std::filesystem::path> codex{
        "/home/ada/.local/bin", "/home/ada/.codex/bin", "/home/ada/.claude/local",
        "/opt/homebrew/bin",    "/usr/local/bin",       "/home/ada/.bun/bin",
        "/home/ada/.volta/bin"};
    EXPECT_EQ(searchDirectories(CLIVendor::claudeCode, home), claude);
    EXPECT_EQ(searchDirectories(CLIVendor::codex, home), codex);
    EXPECT_EQ(searchDirectories(CLIVendor::codex, home), codex);  // no state between calls
}

TEST(CLIPaths, SubscriptWritesAndRemoves) {
    CLIPaths paths({{CLIVendor::codex, "/usr/bin/codex"}});
    // The constructor takes enum keys, but the public map holds their raw strings.
    EXPECT_EQ(paths.byVendor, (std::map<std::string, std::string>{{"codex", "/usr/bin/codex"}}));
    EXPECT_EQ(paths[CLIVendor::claudeCode], std::nullopt);

    paths.set(CLIVendor::claudeCode, std::nullopt);  // absent stays absent
    EXPECT_EQ(paths.byVendor.size(), 1u);
    paths.set(CLIVendor::claudeCode, "");
    EXPECT_EQ(paths[CLIVendor::claudeCode], "");  // an empty path is stored, not removed
    paths.set(CLIVendor::codex, std::nullopt);
    // Setting nullopt erased the codex key instead of writing null, so claudeCode with its empty
    // path is what remains.
    EXPECT_EQ(paths.toJson(), json::parse(R"({"claudeCode": ""})"));
}

TEST(CLIPaths, JsonKeepsUnknownKeysAndRejectsNonStrings) {
    // "gemini" matches neither vendor, yet it must survive reading and writing so that saving does
    // not lose another entry.
    const auto stored = json::parse(R"({"claudeCode": "/opt/claude", "gemini": "/bin/g"})");
    auto paths = CLIPaths::fromJson(stored);
    ASSERT_TRUE(paths.ok()) << paths.error().description;
    EXPECT_EQ(paths.value()[CLIVendor::claudeCode], "/opt/claude");
    EXPECT_EQ(paths.value().toJson(), stored);
    EXPECT_EQ(CLIPaths().toJson(), json::object());

    // The first two have a value of the wrong type, the last two are not objects at all. Null is
    // refused too and is not read as an empty set of paths.
    for (const char* bad :
         {R"({"codex": true})", R"({"codex": ["/bin/codex"]})", R"(null)", R"("/bin/codex")"}) {
        auto result = CLIPaths::fromJson(json::parse(bad));
        EXPECT_FALSE(result.ok()) << bad;
    }
}
