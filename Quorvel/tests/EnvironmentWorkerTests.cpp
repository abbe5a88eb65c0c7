// The composition root's work on worker threads: the tone meter's scoring and the agents'
// sign-in probe. Under the address sanitizer these also catch a worker's lambda (holding a
// copy of the text or of the agent's path) being destroyed twice, as GCC 12 does for a
// temporary inside a co_await expression.

#include "AppEnvironment.h"

#include <QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tone {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "QuorvelAppTests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

class EnvironmentWorkers : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        ASSERT_TRUE(folder.isValid());
        EnvironmentOptions options;
        options.settingsFile = folder.filePath("settings.json").toStdString();
        options.historyDirectory = folder.filePath("history").toStdString();
        environment = std::make_unique<AppEnvironment>(options);
    }

    QTemporaryDir folder;
    std::unique_ptr<AppEnvironment> environment;
};

TEST_F(EnvironmentWorkers, ScoreAHostileSentenceAboveACalmOne) {
    // Longer than the short-string buffer, so the text lives on the heap.
    const ToneVerdict heated = QCoro::waitFor(environment->measure(
        "You idiots broke the build again, this is absolutely pathetic and I am sick of it!!!"));
    const ToneVerdict calm = QCoro::waitFor(environment->measure(
        "Thanks a lot for the quick review, the new version looks great to me."));
    EXPECT_GT(heated.score, calm.score);
    EXPECT_EQ(heated.level, ToneVerdict::Level::heated);
}

TEST_F(EnvironmentWorkers, ProbeTheChosenAgentAtItsPath) {
    const QString agent = folder.filePath("an-agent-with-a-long-enough-name");
    QFile script(agent);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho '{\"loggedIn\": true, \"authMethod\": \"claude.ai\"}'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment->settings->setPrimarySource(ModelSource::claudeCode);
    environment->settings->setCLIPaths(CLIPaths({{CLIVendor::claudeCode, agent.toStdString()}}));

    QCoro::waitFor(environment->refreshCLIStatus());
    ASSERT_TRUE(environment->cliStatus.byVendor.contains(CLIVendor::claudeCode));
    EXPECT_EQ(environment->cliStatus.byVendor.at(CLIVendor::claudeCode).kind,
              CLISignInStatus::Kind::signedIn);
}

}  // namespace
}  // namespace tone
