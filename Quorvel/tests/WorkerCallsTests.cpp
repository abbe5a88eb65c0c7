// The composition root's calls on worker threads: the tone meter's scoring and an agent's
// sign-in probe answer on the main thread. Under the address sanitizer they also catch the
// worker's lambda (holding a copy of the text or of the agent's path) being destroyed twice,
// as GCC 12 does for a lambda made inside a co_await expression.

#include "WorkerCalls.h"

#include "ToneAnalysis/LanguageDetector.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"
#include "ToneCore/MainThread.h"
#include "ToneCore/Sleep.h"
#include "ToneEngine/AgentToneJudge.h"
#include "ToneEngine/FallbackToneAnalyzer.h"
#include "ToneEngine/ProcessCLIRunner.h"
#include "ToneUI/lion/MainThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tone {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "QuorvelAppTests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) static QCoreApplication app(argc, argv);
}

// An executable script in `folder`.
QString writeAgent(const QTemporaryDir& folder, const char* body) {
    const QString agent = folder.filePath("an-agent-with-a-long-enough-name");
    QFile script(agent);
    if (!script.open(QIODevice::WriteOnly)) return {};
    script.write(body);
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return agent;
}

// The offline meter's stand-in: the judge is what this test is about.
class CalmLocalMeter final : public ToneAnalyzing {
public:
    ToneVerdict analyze(std::string_view, const std::optional<LanguageCode>&) const override {
        return ToneVerdict{};
    }
};

// Quits while an agent that ignores SIGTERM and never answers judges the tone on the pool;
// exits 0 when quitting left the pool idle and no agent process behind.
[[noreturn]] void quitWhileAnAgentJudges() {
    ensureApplication();
    installQtMainThreadExecutor();
    QTemporaryDir folder;
    const QString agent = writeAgent(folder, "#!/bin/sh\ntrap '' TERM\nsleep 120 & wait\nwait\n");
    auto judge = std::make_shared<CLIToneAnalyzer>(CLIVendor::claudeCode, agent.toStdString(), "",
                                                   folder.path().toStdString(), "someone",
                                                   std::make_shared<ProcessCLIRunner>());
    auto analyzer = std::make_shared<FallbackToneAnalyzer>(
        judge, std::make_shared<CalmLocalMeter>(), [] { return true; }, 4, 64, monotonicSleep, 0.0);
    auto measuring = workercalls::measure(std::make_shared<NLLanguageDetector>(0.5), analyzer,
                                          "You broke the build again, and I am tired of it.");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ProcessCLIRunner::runningChildren() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ProcessCLIRunner::runningChildren() == 0) {
        std::fprintf(stderr, "the agent never started\n");
        std::_Exit(2);
    }
    const bool ended = workercalls::stopEngineWork(std::chrono::seconds(10));
    const int children = ProcessCLIRunner::runningChildren();
    const int busy = QThreadPool::globalInstance()->activeThreadCount();
    if (!ended || children != 0 || busy != 0) {
        std::fprintf(stderr, "still running: %d agent processes, %d pool threads\n", children,
                     busy);
        std::_Exit(1);
    }
    std::_Exit(0);
}

TEST(WorkerCalls, MeasureScoresAHostileSentenceAboveACalmOne) {
    ensureApplication();
    auto detector = std::make_shared<NLLanguageDetector>(0.5);
    auto analyzer = std::make_shared<LexiconToneAnalyzer>();
    // Longer than the short-string buffer, so each copy of the text lives on the heap.
    const ToneVerdict heated = QCoro::waitFor(workercalls::measure(
        detector, analyzer,
        "You idiots broke the build again, this is absolutely pathetic and I am sick of it!!!"));
    const ToneVerdict calm = QCoro::waitFor(workercalls::measure(
        detector, analyzer,
        "Thanks a lot for the quick review, the new version looks great to me."));
    EXPECT_GT(heated.score, calm.score);
    EXPECT_EQ(heated.level, ToneVerdict::Level::heated);
}

TEST(WorkerCalls, SignInStatusRunsTheAgentAtItsPath) {
    ensureApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString agent = folder.filePath("an-agent-with-a-long-enough-name");
    QFile script(agent);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho '{\"loggedIn\": true, \"authMethod\": \"claude.ai\"}'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto probe = std::make_shared<CLIProbe>(folder.path().toStdString(), "someone",
                                            std::make_shared<ProcessCLIRunner>());

    const CLISignInStatus status = QCoro::waitFor(
        workercalls::signInStatus(probe, CLIVendor::claudeCode, agent.toStdString()));
    EXPECT_EQ(status.kind, CLISignInStatus::Kind::signedIn) << status.detail;
}

// Quitting while an agent judges the tone does not wait for the judge's time-out: the
// judgement is cancelled, the agent's process group ended, the pool idle. In a process of its
// own: the engine's shutdown is for good.
TEST(WorkerCallsDeathTest, QuittingEndsARunningJudgeAndItsAgent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitWhileAnAgentJudges(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tone
