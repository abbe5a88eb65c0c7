// The composition root's calls on worker threads: the tone meter's scoring and an agent's
// sign-in probe answer on the main thread. Under the address sanitizer they also catch the
// worker's lambda (holding a copy of the text or of the agent's path) being destroyed twice,
// as GCC 12 does for a lambda made inside a co_await expression.

#include "WorkerCalls.h"

#include "ToneAnalysis/LanguageDetector.h"
#include "ToneAnalysis/LexiconToneAnalyzer.h"
#include "ToneEngine/ProcessCLIRunner.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tone {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "QuorvelAppTests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) static QCoreApplication app(argc, argv);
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

}  // namespace
}  // namespace tone
