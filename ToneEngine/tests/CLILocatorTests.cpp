/*
 * Checks how an agent's executable is found, which environment it is given, and how the private
 * folder of a run is made and removed. Each test builds the files it needs in throwaway folders
 * and hands those in as the home or the parent, so the results can be compared as full paths. The
 * run folder belongs to the object that create() answers, and the tests end its scope to see the
 * removal. The last test changes variables of the whole process, so it saves them first and puts
 * them back at the end.
 */
#include "ToneEngine/CLILocator.h"

#include <gtest/gtest.h>

#include "CLITestSupport.h"
#include "ToneEngine/CLIInvocation.h"
#include "ToneEngine/CLIRunFolder.h"

using namespace tone;
using tone::testing::TempFolder;
using tone::testing::writeExecutable;

TEST(CLILocator, ConfiguredPathIsUsedAloneAndAsTyped) {
    TempFolder home;
    // An agent also sits in a search folder, so a wrong configured path that answers nullopt shows
    // that the search is not used as a fallback.
    writeExecutable(home.path() / ".local/bin/claude", "#!/bin/sh\n");
    writeExecutable(home.path() / "tools/my-agent", "#!/bin/sh\n");
    // Written without the execute bit: the file exists, but must still be refused.
    std::ofstream(home.path() / "tools/not-executable") << "x";
    const CLILocator locator{home.path()};

    const auto custom = (home.path() / "tools/my-agent").string();
    EXPECT_EQ(locator.locate(CLIVendor::claudeCode, custom), custom);
    // In order: a folder, a missing file, a file without the execute bit, and a ~ that is not
    // expanded although tools/my-agent exists under this home.
    for (const auto& wrong :
         {home.str() + "/tools", home.str() + "/tools/missing",
          home.str() + "/tools/not-executable", std::string("~/tools/my-agent")})
        EXPECT_EQ(locator.locate(CLIVendor::claudeCode, wrong), std::nullopt) << wrong;
    // An empty configured path is no path: the folders are searched.
    EXPECT_EQ(locator.locate(CLIVendor::claudeCode, std::string()),
              (home.path() / ".local/bin/claude").string());
}

TEST(CLILocator, SearchSkipsFoldersAndTakesTheFirstExecutable) {
    TempFolder home;
    std::filesystem::create_directories(home.path() / ".local/bin/codex");  // a folder, skipped
    writeExecutable(home.path() / ".codex/bin/codex", "#!/bin/sh\n");
    writeExecutable(home.path() / ".claude/local/codex", "#!/bin/sh\n");
    const CLILocator locator{home.path()};
    EXPECT_EQ(locator.locate(CLIVendor::codex, std::nullopt),
              (home.path() / ".codex/bin/codex").string());
    // The only file in .claude/local is named codex, so a search for claude must not accept it.
    EXPECT_EQ(locator.locate(CLIVendor::claudeCode, std::nullopt), std::nullopt);
}

TEST(CLIEnvironment, HoldsExactlyFourEntries) {
    // The executable's own folder goes in front of the fixed list without removing duplicates, so
    // /opt/homebrew/bin appears twice here.
    const auto env = CLIEnvironment::make("/opt/homebrew/bin/claude", "/home/ana", "ana");
    const std::map<std::string, std::string> expected{
        {"PATH", "/opt/homebrew/bin:/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin"},
        {"HOME", "/home/ana"},
        {"USER", "ana"},
        {"LANG", "en_US.UTF-8"}};
    EXPECT_EQ(env, expected);
}

TEST(CLIInvocation, DefaultsToSixtySecondsAndComparesByValue) {
    CLIInvocation a{"/x", {}, {{"A", "1"}, {"B", "2"}}, "/", ""};
    CLIInvocation b{"/x", {}, {{"B", "2"}, {"A", "1"}}, "/", ""};
    EXPECT_EQ(a.timeout, std::chrono::seconds(60));
    EXPECT_EQ(a, b);
}

TEST(CLIRunFolder, IsPrivateUnpredictableAndGoneWithItsOwner) {
    TempFolder parent;
    std::filesystem::path first;
    {
        auto folder = CLIRunFolder::create(CLIRunFolder::judgePrefix, parent.path());
        ASSERT_TRUE(folder);
        first = folder.value().path();
        const auto name = first.filename().string();
        // The prefix has 14 characters and 36 follow, 50 in all; substr(14) below then looks at
        // the random part alone.
        ASSERT_EQ(name.size(), std::string("quorvel-judge-").size() + 36);
        EXPECT_EQ(name.rfind("quorvel-judge-", 0), 0u);
        EXPECT_EQ(name.substr(14).find_first_not_of("0123456789ABCDEF-"), std::string::npos);
        struct stat info {};
        ASSERT_EQ(::stat(first.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // Made while the first folder still exists, in the same parent, so the two names have to
        // differ.
        auto second = CLIRunFolder::create(CLIRunFolder::judgePrefix, parent.path());
        ASSERT_TRUE(second);
        EXPECT_NE(second.value().path(), first);
        std::ofstream(first / "inside") << "x";
        std::filesystem::create_symlink(parent.path(), first / "link");  // removed, not followed
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    // Covers the second folder too, and shows that the link's target, the parent itself, survived.
    EXPECT_TRUE(std::filesystem::is_empty(parent.path()));

    auto notThere = CLIRunFolder::create(CLIRunFolder::rewritePrefix, "/proc/no-such/place");
    EXPECT_FALSE(notThere);
}

TEST(CLIRunFolder, DefaultParentIsTheUsersOwnRuntimeFolderOnly) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied into a string because setenv and unsetenv below may invalidate the pointer from
    // getenv.
    const auto previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    TempFolder own;
    // As after `su`: the variable still names another user's folder. Without the right to
    // give a folder away, "/" is one (it belongs to root).
    TempFolder given;
    const bool isRoot = ::geteuid() == 0;
    if (isRoot) {
        ASSERT_EQ(::chown(given.path().c_str(), 65534, 65534), 0);
    }
    const std::string foreign = isRoot ? given.str() : "/";
    std::error_code error;
    const auto temp = std::filesystem::temp_directory_path(error);

    struct Case {
        std::optional<std::string> runtime;
        std::filesystem::path parent;
    };
    for (const auto& c :
         {Case{own.str(), own.path()}, Case{foreign, temp}, Case{own.str() + "/missing", temp},
          Case{"relative", temp}, Case{std::nullopt, temp}}) {
        if (c.runtime)
            ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        // EXPECT rather than ASSERT: a failed case must not leave the test before the variables
        // are restored.
        EXPECT_EQ(CLIRunFolder::defaultParent(), c.parent) << c.runtime.value_or("(unset)");
    }
    // A relative TMPDIR still gives an absolute folder.
    const char* savedTemp = std::getenv("TMPDIR");
    const auto previousTemp = savedTemp ? std::optional<std::string>(savedTemp) : std::nullopt;
    ::setenv("TMPDIR", ".", 1);
    // The loop ended with XDG_RUNTIME_DIR unset, so the temporary folder, and with it TMPDIR,
    // decides the answer here.
    EXPECT_TRUE(CLIRunFolder::defaultParent().is_absolute());
    if (previousTemp)
        ::setenv("TMPDIR", previousTemp->c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    if (previous)
        ::setenv("XDG_RUNTIME_DIR", previous->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}
