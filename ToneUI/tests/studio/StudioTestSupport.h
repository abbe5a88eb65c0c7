/*
 * Gives the studio tests a fixture that joins a real rewrite session to a scripted rewriter, plus
 * small builders for roles and conversations. Tests take the default arguments, change what they
 * need and pass them to makeModel(), then answer rewrites through rewriter and measurements
 * through verdicts.
 */
#pragma once
// A studio model over a real rewrite session whose engine the test scripts, and an analyzer
// that waits for the test.

#include "../lion/LionTestSupport.h"
#include "ToneUI/studio/StudioModel.h"
#include "ToneUITesting/CoroutineTesting.h"
#include "ToneUITesting/ScriptedLionServices.h"

#include <memory>
#include <optional>
#include <string>

namespace tone::testing {

inline Role makeRole(std::string id, std::string title = "") {
    return Role{RoleID{id}, title.empty() ? id : std::move(title), "Write to " + id,
                RoleOrigin::builtIn};
}

// Makes a conversation with one turn from "Sam", which the studio shows as "Sam: " followed by the
// line.
inline ConversationContext conversationOf(std::string line) {
    ConversationContext context;
    context.turns.push_back(ContextTurn(Speaker::other("Sam"), std::move(line), 0.9));
    return context;
}

class StudioFixture : public QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        // The session is built on this same rewriter, so answers scripted by a test reach the
        // model through the real session.
        rewriter = std::make_shared<ScriptedRewriter>();
        session = std::make_shared<RewriteSession>(rewriter);
    }

    StudioModel::Arguments arguments(std::string original = "You are late again.") {
        StudioModel::Arguments a;
        a.session = session;
        // Notes the text before it suspends, so a test can see what was measured while the verdict
        // is still open. It uses the fixture's members, so the fixture has to outlive the model.
        a.analyze = [this](std::string text) -> QCoro::Task<std::optional<ToneVerdict>> {
            measured.push_back(text);
            co_return co_await verdicts.wait();
        };
        a.original = std::move(original);
        a.source = CaptureContext{"Mail", "org.example.Mail"};
        a.tone = makeTone("polite", "Polite");
        return a;
    }

    std::shared_ptr<StudioModel> makeModel(StudioModel::Arguments a) {
        return StudioModel::make(std::move(a));
    }

    std::shared_ptr<ScriptedRewriter> rewriter;
    std::shared_ptr<RewriteSession> session;
    PendingReplies<std::optional<ToneVerdict>> verdicts;
    std::vector<std::string> measured;
};

}  // namespace tone::testing
