#include "ToneEngine/ProcessCLIRunner.h"

#include <gtest/gtest.h>

#include <chrono>

#include "CLITestSupport.h"

using namespace std::chrono_literals;
using namespace tone;
using namespace tone::testing;

namespace {

using Clock = std::chrono::steady_clock;

CLIInvocation shell(const std::string& script, std::chrono::milliseconds timeout = 10s,
                    std::string input = "") {
    return CLIInvocation{"/bin/sh", {"-c", script},   {{"PATH", "/usr/bin:/bin"}},
                         "/",       std::move(input), timeout};
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const ProcessCLIRunner runner;

}  // namespace

TEST(ProcessCLIRunner, DeliversLinesThenOneFinishedWithExitCodeAndNewestErrorLines) {
    auto result =
        drain(runner.run(shell("cat; printf 'two\\r\\nlast'; i=1; while [ $i -le 25 ]; do echo "
                               "\"e$i\" >&2; i=$((i+1)); done; exit 3",
                               10s, "first\n")));
    EXPECT_EQ(result.lines, (std::vector<std::string>{"first", "two", "last"}));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.finished->exitCode, 3);
    std::string expected = "e6";
    for (int i = 7; i <= 25; ++i) expected += "\ne" + std::to_string(i);
    EXPECT_EQ(result.finished->standardError, expected);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.elementsAfterFinished, 0);
}

TEST(ProcessCLIRunner, ChildSeesExactlyTheInvocationsEnvironmentFolderAndEmptyInput) {
    TempFolder folder;
    auto invocation =
        CLIInvocation{"/bin/sh",
                      {"-c", "tr '\\0' '\\n' < /proc/$$/environ; pwd -P; cat; echo end"},
                      {{"HOME", "/nowhere"}, {"LANG", "en_US.UTF-8"}},
                      folder.str(),
                      "",
                      10s};
    auto result = drain(runner.run(invocation));
    EXPECT_EQ(result.lines, (std::vector<std::string>{
                                "HOME=/nowhere", "LANG=en_US.UTF-8",
                                std::filesystem::canonical(folder.path()).string(), "end"}));
}

TEST(ProcessCLIRunner, ChildGetsNoDescriptorBeyondItsStandardStreams) {
    auto result = drain(runner.run(shell("ls /proc/self/fd")));
    // ls itself opens one descriptor to list the folder.
    ASSERT_EQ(result.lines.size(), 4u) << ::testing::PrintToString(result.lines);
    EXPECT_EQ(result.lines[0], "0");
    EXPECT_EQ(result.lines[1], "1");
    EXPECT_EQ(result.lines[2], "2");
}

TEST(ProcessCLIRunner, SignalsAndBrokenBytesAreReportedFaithfully) {
    auto killed = drain(runner.run(shell("kill -9 $$")));
    ASSERT_TRUE(killed.finished);
    EXPECT_EQ(killed.finished->exitCode, 137);

    auto broken = drain(runner.run(shell("printf 'a\\377b\\n'")));
    EXPECT_EQ(broken.lines, (std::vector<std::string>{"a\xEF\xBF\xBD"
                                                      "b"}));
}

TEST(ProcessCLIRunner, TenMegabytesInOneLineArriveAsOneLine) {
    auto result =
        drain(runner.run(shell("head -c 10485760 /dev/zero | tr '\\0' x; echo; echo after")));
    ASSERT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines[0].size(), 10485760u);
    EXPECT_EQ(result.lines[0].find_first_not_of('x'), std::string::npos);
    EXPECT_EQ(result.lines[1], "after");
}

TEST(ProcessCLIRunner, ChildThatSkipsItsLargeInputRaisesNoSigpipeHere) {
    const std::string input(8 << 20, 'y');
    auto result = drain(runner.run(shell("echo bye; exit 0", 10s, input)));
    EXPECT_EQ(result.lines, (std::vector<std::string>{"bye"}));
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.finished->exitCode, 0);
}

TEST(ProcessCLIRunner, StartFailuresEndWithTheSystemsText) {
    auto missing = shell("true");
    missing.executable = "/nonexistent/claude";
    auto noFolder = shell("true");
    noFolder.workingDirectory = "/nonexistent/folder";
    for (const auto& invocation : {missing, noFolder}) {
        auto result = drain(runner.run(invocation));
        EXPECT_TRUE(result.lines.empty());
        EXPECT_FALSE(result.finished);
        EXPECT_EQ(result.error, ProviderError::unavailable(ProviderAvailability::Reason::cliFailed(
                                    "No such file or directory")));
    }
    EXPECT_TRUE(waitUntilGone(0));
}

TEST(ProcessCLIRunner, TimeOutKeepsDeliveredLinesAndNamesTheTimeOut) {
    auto result = drain(runner.run(shell("echo started; exec sleep 30", 1s)));
    EXPECT_EQ(result.lines, (std::vector<std::string>{"started"}));
    EXPECT_FALSE(result.finished);
    EXPECT_EQ(result.error, ProviderError::transport("It didn't answer within 1 seconds."));

    struct Case {
        std::chrono::milliseconds timeout;
        const char* text;
    };
    for (const auto& c : {Case{60s, "It didn't answer within 60 seconds."},
                          Case{1500ms, "It didn't answer within 1 seconds."},
                          Case{999ms, "It didn't answer in time."}})
        EXPECT_EQ(ProcessCLIRunner::timeoutMessage(c.timeout), c.text);
}

TEST(ProcessCLIRunner, ChildIgnoringSigtermIsKilledTwoSecondsLater) {
    const auto start = Clock::now();
    auto stream = runner.run(shell("trap '' TERM; echo $$; while :; do sleep 0.05; done", 1s));
    auto result = drain(std::move(stream));
    const double elapsed = secondsSince(start);
    EXPECT_EQ(result.error, ProviderError::transport("It didn't answer within 1 seconds."));
    EXPECT_GE(elapsed, 2.95);  // the time-out, then the kill delay of 2 s
    EXPECT_LT(elapsed, 5.5);
    ASSERT_EQ(result.lines.size(), 1u);
    EXPECT_TRUE(waitUntilGone(std::stoi(result.lines[0])));
}

TEST(ProcessCLIRunner, ChildStoppingOnSigtermGetsNoSigkill) {
    // A child that exits on SIGTERM ends the run well before the kill delay.
    const auto start = Clock::now();
    auto result = drain(runner.run(shell("exec sleep 30", 200ms)));
    EXPECT_EQ(result.error, ProviderError::transport("It didn't answer in time."));
    EXPECT_LT(secondsSince(start), 1.5);
}

TEST(ProcessCLIRunner, GrandchildHoldingThePipeOpenIsEndedByTheTimeOut) {
    const auto start = Clock::now();
    auto result = drain(runner.run(shell("echo $$; sleep 30 & exit 0", 400ms)));
    EXPECT_EQ(result.error, ProviderError::transport("It didn't answer in time."));
    EXPECT_LT(secondsSince(start), 2.0);
    ASSERT_EQ(result.lines.size(), 1u);
    EXPECT_TRUE(waitUntilGone(std::stoi(result.lines[0])));
}

TEST(ProcessCLIRunner, ConsumerThatStopsListeningStopsTheWholeGroup) {
    struct Case {
        bool cancelByToken;
        const char* script;
    };
    // The last group ignores SIGTERM (the shell's ignore passes on to its children): only the
    // SIGKILL that follows ends it.
    for (const auto& [cancelByToken, script] :
         {Case{false, "echo $$; sleep 30 & sleep 30"}, Case{true, "echo $$; sleep 30 & sleep 30"},
          Case{true, "trap '' TERM; echo $$; sleep 30 & sleep 30"}}) {
        auto stream = runner.run(shell(script, 30s));
        std::stop_source waiter;
        auto first = stream.next(waiter.get_token());
        ASSERT_EQ(first.index(), 0u);
        const int group = std::stoi(std::get<CLIOutputLine>(std::get<0>(first)).text);
        if (cancelByToken) {
            waiter.request_stop();
            auto event = stream.next(waiter.get_token());
            EXPECT_TRUE(std::holds_alternative<StreamFinished>(event));
        } else {
            stream = CLIOutputStream::make().first;  // drop the run's stream
        }
        EXPECT_TRUE(waitUntilGone(group, 8s)) << script << ", cancel by token: " << cancelByToken;
    }
}

TEST(ProcessCLIRunner, TwoHundredRunsLeakNoDescriptorOrProcess) {
    // Runs of earlier tests may still be closing their descriptors: a leak can only add.
    ASSERT_TRUE(waitUntilGone(0));
    const int before = openDescriptorCount();
    for (int i = 0; i < 200; ++i) {
        auto result = drain(runner.run(shell("echo $0", 10s, "in")));
        ASSERT_TRUE(result.finished) << i;
    }
    EXPECT_LE(openDescriptorCount(), before);
    EXPECT_EQ(countProcesses(0).ourChildren, 0);
}
