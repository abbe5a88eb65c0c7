/*
 * Drives a studio model through scripted rewrites and checks how its draft, attempts, result and
 * risk change. Requests are numbered in the order they reach the rewriter, and the tests answer
 * them by that number, often out of order, to show that overtaken answers are dropped. Each
 * operation is a coroutine started by hand, and the tests pump the event loop until it reports
 * done. The model shares its session with the lion, so a request made outside the model can
 * overtake it as well.
 */
#include "ToneUI/studio/StudioModel.h"

#include "StudioTestSupport.h"

#include <QPointer>
#include <QSignalSpy>

using namespace tone;
using namespace tone::testing;

namespace {

class StudioModelTest : public StudioFixture {
protected:
    // Builds an equal error each time, so the tests can compare a stored failure by value.
    TransformError failure() { return TransformError::providerFailed(ProviderID::anthropic, "x"); }
};

// Only the score varies. The level is fixed because the tests just need two equal verdicts to
// compare.
ToneVerdict verdict(double score) {
    ToneVerdict v;
    v.score = score;
    v.level = ToneVerdict::Level::heated;
    return v;
}

}  // namespace

// A seed counts as a finished first attempt, so start() has only the measurement left to wait for.
TEST_F(StudioModelTest, ASeedStartsTheStudioWithItsToneAndTextAndRequestsNothing) {
    auto a = arguments();
    a.seed = Rewrite{"Running late, sorry!", ProviderID::anthropic, makeTone("casual")};
    auto model = makeModel(a);
    auto started = start(model->start());

    EXPECT_EQ(model->tone(), makeTone("casual"));
    EXPECT_EQ(model->draft(), "Running late, sorry!");
    EXPECT_EQ(model->attempts().label(), "1 / 1");
    EXPECT_TRUE(model->result().isReady());
    EXPECT_EQ(rewriter->callCount(), 0u);
    EXPECT_TRUE(model->risk().isMeasuring());
    EXPECT_FALSE(started.done());  // still waiting for the measurement

    verdicts.reply(verdict(0.7));
    ASSERT_TRUE(pumpUntil([&] { return started.done(); }));
    EXPECT_EQ(model->risk(), RiskState::known(verdict(0.7)));
    // The text measured is the original message, not the seeded rewrite.
    EXPECT_EQ(measured, (std::vector<std::string>{"You are late again."}));
}

// start() runs two jobs at once and finishes only when both have. Here the measurement ends first
// without a verdict, which makes the risk unavailable but leaves the rewrite alone.
TEST_F(StudioModelTest, WithoutASeedOneRewriteStreamsBesideTheMeasurement) {
    auto a = arguments();
    a.capturedContext = conversationOf("Where are you?");
    auto model = makeModel(a);
    auto started = start(model->start());
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 1; }));

    const TransformRequest& request = rewriter->request(0);
    EXPECT_EQ(request.text, "You are late again.");
    EXPECT_EQ(request.tone, makeTone("polite", "Polite"));
    EXPECT_EQ(request.source, (CaptureContext{"Mail", "org.example.Mail"}));
    EXPECT_EQ(request.context, conversationOf("Where are you?"));
    EXPECT_TRUE(model->result().isGenerating());

    verdicts.reply(std::nullopt);  // the measurement ends first
    rewriter->partial(0, "Sorry");
    ASSERT_TRUE(pumpUntil([&] { return model->draft() == "Sorry"; }));
    // Streamed text fills the draft without marking it as edited, and it becomes an attempt only
    // on completion.
    EXPECT_FALSE(model->isDraftDirty());
    EXPECT_EQ(model->attempts().count(), 0);
    EXPECT_TRUE(model->risk().isUnavailable());
    EXPECT_FALSE(started.done());

    rewriter->complete(0, "Sorry I'm late.");
    ASSERT_TRUE(pumpUntil([&] { return started.done(); }));
    EXPECT_EQ(model->draft(), "Sorry I'm late.");
    EXPECT_EQ(model->attempts().attempts, (std::vector<std::string>{"Sorry I'm late."}));
    EXPECT_TRUE(model->result().isReady());
    EXPECT_EQ(rewriter->callCount(), 1u);
}

// The older of two studio requests ends after the newer one: it must neither hide the newer
// failure nor end the newer one's spinner while it still streams.
TEST_F(StudioModelTest, OnlyTheNewestRequestOfTheModelDecidesTheResult) {
    auto model = makeModel(arguments());
    // The older call is request 0 and the newer one request 1. Both must have reached the rewriter
    // before either is answered by number.
    auto older = start(model->regenerate());
    auto newer = start(model->regenerate());
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 2; }));

    rewriter->partial(1, "Half of the new");
    // The older request completes in full while the newer one is halfway. Its text is thrown away,
    // its coroutine still ends, and the draft keeps the newer partial.
    rewriter->complete(0, "the old one, complete");
    ASSERT_TRUE(pumpUntil([&] { return older.done(); }));
    EXPECT_TRUE(model->result().isGenerating());  // not "ready" over cut-off text
    EXPECT_EQ(model->draft(), "Half of the new");
    EXPECT_EQ(model->attempts().count(), 0);

    rewriter->fail(1, failure());
    ASSERT_TRUE(pumpUntil([&] { return newer.done(); }));
    EXPECT_EQ(model->result(), StudioResult::failed(failure()));

    // And when the older one ends last, the failure stays.
    auto third = start(model->regenerate());
    // The second round uses requests 2 and 3 and ends them the other way round, newest first.
    auto fourth = start(model->regenerate());
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 4; }));
    rewriter->fail(3, failure());
    ASSERT_TRUE(pumpUntil([&] { return fourth.done(); }));
    rewriter->complete(2, "late");
    ASSERT_TRUE(pumpUntil([&] { return third.done(); }));
    EXPECT_EQ(model->result(), StudioResult::failed(failure()));
    // Neither the failures nor the late text touch the draft, so the partial from request 1 is
    // still there.
    EXPECT_EQ(model->draft(), "Half of the new");
}

// The request is still the model's newest, but no longer the session's newest. The model can't
// take its text, and it must not spin for ever either, so it goes back to ready with the last
// partial in the draft.
TEST_F(StudioModelTest, TheLionOvertakingTheNewestRequestLeavesTheStudioReadyAndUnchanged) {
    auto model = makeModel(arguments());
    auto first = start(model->regenerate());
    rewriter->complete(0, "First.");
    ASSERT_TRUE(pumpUntil([&] { return first.done(); }));

    auto studio = start(model->regenerate());
    rewriter->partial(1, "Sec");
    ASSERT_TRUE(pumpUntil([&] { return model->draft() == "Sec"; }));
    TransformRequest lion;
    lion.text = "other";
    // Goes straight to the shared session, past the model, and becomes request 2.
    auto lionCall = start(session->rewrite(lion));
    rewriter->complete(1, "Second.");
    ASSERT_TRUE(pumpUntil([&] { return studio.done(); }));
    EXPECT_TRUE(model->result().isReady());
    EXPECT_EQ(model->draft(), "Sec");
    EXPECT_EQ(model->attempts().attempts, (std::vector<std::string>{"First."}));
    // Ends the lion's own request so that no coroutine is left suspended when the test is over.
    rewriter->finish(2);
    ASSERT_TRUE(pumpUntil([&] { return lionCall.done(); }));
}

// Request 0 is the first attempt, 1 is overtaken while streaming, 2 carries the new tone and 3
// repeats that tone.
TEST_F(StudioModelTest, AChoiceDuringStreamingEmptiesTheAttemptsAndTheNewRewriteWins) {
    auto model = makeModel(arguments());
    auto first = start(model->regenerate());
    rewriter->complete(0, "One.");
    ASSERT_TRUE(pumpUntil([&] { return first.done(); }));
    auto second = start(model->regenerate());
    rewriter->partial(1, "Tw");
    ASSERT_TRUE(pumpUntil([&] { return model->draft() == "Tw"; }));

    QSignalSpy toneSpy(model.get(), &StudioModel::toneChanged);
    auto chosen = start(model->chooseTone(makeTone("formal")));
    // The signal and the emptied attempts are visible as soon as chooseTone() has been started,
    // before the new request is answered.
    EXPECT_EQ(toneSpy.count(), 1);
    EXPECT_EQ(model->attempts().count(), 0);
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 3; }));
    EXPECT_EQ(rewriter->request(2).tone, makeTone("formal"));

    rewriter->partial(1, "Two, too late");  // overtaken: nobody hears it
    rewriter->partial(2, "Formally");
    rewriter->complete(1, "Two.");
    // The overtaken call finishes without writing a draft or an attempt, while the result still
    // belongs to request 2.
    ASSERT_TRUE(pumpUntil([&] { return second.done(); }));
    EXPECT_EQ(model->draft(), "Formally");
    EXPECT_TRUE(model->result().isGenerating());
    rewriter->complete(2, "Formally, one.");
    ASSERT_TRUE(pumpUntil([&] { return chosen.done(); }));
    EXPECT_EQ(model->attempts().attempts, (std::vector<std::string>{"Formally, one."}));

    // The same tone again still empties the attempts and rewrites.
    auto again = start(model->chooseTone(makeTone("formal")));
    // Choosing the same tone sends no second signal, because the value did not change, but it does
    // ask for a new rewrite.
    EXPECT_EQ(toneSpy.count(), 1);
    EXPECT_EQ(model->attempts().count(), 0);
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 4; }));
    rewriter->complete(3, "Formally, two.");
    ASSERT_TRUE(pumpUntil([&] { return again.done(); }));
}

// A hand edit protects the draft: later choices are stored but start no rewrite. Only an explicit
// regenerate() replaces the edited text.
TEST_F(StudioModelTest, AnEditedDraftSurvivesChoicesUntilRefreshRewritesTheOriginal) {
    auto model = makeModel(arguments());
    auto first = start(model->regenerate());
    rewriter->complete(0, "One.");
    ASSERT_TRUE(pumpUntil([&] { return first.done(); }));

    model->editDraft("One, by hand.");
    EXPECT_TRUE(model->isDraftDirty());
    EXPECT_EQ(model->attempts().count(), 0);

    auto role = start(model->chooseRole(makeRole("boss")));
    auto language = start(model->chooseTargetLanguage(LanguageCode("de")));
    // Both calls finish at once, without a pump, because a choice over an edited draft has nothing
    // to wait for.
    EXPECT_TRUE(role.done());
    EXPECT_TRUE(language.done());
    EXPECT_EQ(rewriter->callCount(), 1u);
    EXPECT_EQ(model->draft(), "One, by hand.");

    auto refresh = start(model->regenerate());
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 2; }));
    // The rewrite starts from the captured original, not from the hand-edited draft, and it
    // carries the role and the language chosen in the meantime.
    EXPECT_EQ(rewriter->request(1).text, "You are late again.");
    EXPECT_EQ(rewriter->request(1).role, makeRole("boss"));
    EXPECT_EQ(rewriter->request(1).targetLanguage, LanguageCode("de"));

    // Typing while it streams: the next partial overwrites the typing, the end cleans up.
    model->editDraft("typing");
    rewriter->partial(1, "Ein");
    ASSERT_TRUE(pumpUntil([&] { return model->draft() == "Ein"; }));
    // A partial replaces the typed text but leaves the edited mark. Only completion clears it and
    // records the attempt.
    EXPECT_TRUE(model->isDraftDirty());
    rewriter->complete(1, "Eins.");
    ASSERT_TRUE(pumpUntil([&] { return refresh.done(); }));
    EXPECT_FALSE(model->isDraftDirty());
    EXPECT_EQ(model->attempts().attempts, (std::vector<std::string>{"Eins."}));
}

TEST_F(StudioModelTest, SteppingPutsAttemptsIntoTheDraftAndANewRewriteDropsTheForwardOnes) {
    auto model = makeModel(arguments());
    model->showPreviousAttempt();  // nothing to step through
    EXPECT_EQ(model->draft(), "");

    // Makes three attempts, v1 to v3. The loop index is also the request number, since nothing
    // else calls the rewriter.
    for (std::size_t i = 0; i < 3; ++i) {
        auto call = start(model->regenerate());
        rewriter->complete(i, "v" + std::to_string(i + 1));
        ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    }
    EXPECT_EQ(model->attempts().label(), "3 / 3");
    // Stepping past the end is harmless: the position stays at 3 of 3.
    model->showNextAttempt();  // at the last: stays, re-applies
    EXPECT_EQ(model->attempts().label(), "3 / 3");

    model->showPreviousAttempt();
    model->showPreviousAttempt();
    EXPECT_EQ(model->draft(), "v1");
    EXPECT_EQ(model->attempts().label(), "1 / 3");

    // Editing empties the attempts, so the next rewrite starts a new list that holds v4 alone.
    model->editDraft("v1!");  // a hand edit then back to stepping is impossible: no attempts
    auto next = start(model->regenerate());
    rewriter->complete(3, "v4");
    ASSERT_TRUE(pumpUntil([&] { return next.done(); }));
    EXPECT_EQ(model->attempts().attempts, (std::vector<std::string>{"v4"}));

    auto fifth = start(model->regenerate());
    rewriter->complete(4, "v5");
    ASSERT_TRUE(pumpUntil([&] { return fifth.done(); }));
    // Steps from v5 back to v4. The next rewrite is added after v4 and drops v5, which leaves v4
    // and v6 and the label "2 / 2".
    model->showPreviousAttempt();
    auto sixth = start(model->regenerate());
    rewriter->complete(5, "v6");
    ASSERT_TRUE(pumpUntil([&] { return sixth.done(); }));
    EXPECT_EQ(model->attempts().attempts, (std::vector<std::string>{"v4", "v6"}));
    EXPECT_EQ(model->attempts().label(), "2 / 2");

    model->editDraft("mine");
    model->showPreviousAttempt();  // after an edit there is nothing to step to
    EXPECT_EQ(model->draft(), "mine");
    EXPECT_TRUE(model->isDraftDirty());
}

// Dropping the context is final for the model and starts no rewrite by itself. The change shows in
// the rationale at once and in requests from the next one on.
TEST_F(StudioModelTest, DroppingTheContextRemovesItFromTheRationaleAndFromLaterRequests) {
    auto a = arguments();
    a.capturedContext = conversationOf("Where are you?");
    a.contextRefusal = ContextDecision::capture;
    auto model = makeModel(a);
    // Reads the rationale afresh on each call, so the same helper shows the rows before and after
    // a change.
    auto labels = [&] {
        std::vector<std::string> out;
        for (const auto& row : model->rationale()) out.push_back(row.label);
        return out;
    };
    EXPECT_EQ(labels(), (std::vector<std::string>{"Tone", "Context"}));
    EXPECT_EQ(model->rationale().back().value, "Sam: Where are you?");

    QSignalSpy dropped(model.get(), &StudioModel::contextDroppedChanged);
    model->dropContext();
    model->dropContext();
    // The second drop changes nothing, so it sends no signal.
    EXPECT_EQ(dropped.count(), 1);
    EXPECT_EQ(rewriter->callCount(), 0u);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Tone"}));
    EXPECT_FALSE(model->effectiveContext());

    // The draft was never edited, so choosing a role starts a rewrite, and that request shows what
    // is sent after the drop.
    auto refresh = start(model->chooseRole(makeRole("boss", "Boss")));
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 1; }));
    EXPECT_FALSE(rewriter->request(0).context);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Tone", "For"}));
    rewriter->finish(0);
    ASSERT_TRUE(pumpUntil([&] { return refresh.done(); }));
}

// Checks two separate endings: the shared ownership runs out when the rewrite ends, and the Qt
// object goes when its deferred deletion is delivered.
TEST_F(StudioModelTest, ARewriteStillRunningKeepsTheModelUntilItEndsThenTheEventLoopDeletesIt) {
    auto model = makeModel(arguments());
    std::weak_ptr<StudioModel> weak = model;
    QPointer<StudioModel> object = model.get();
    auto call = start(model->regenerate());
    // Gives up the test's only strong reference. The running coroutine must hold its own, or the
    // answers below would reach a destroyed model.
    model.reset();
    EXPECT_FALSE(weak.expired());
    rewriter->partial(0, "still");
    rewriter->complete(0, "done");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_TRUE(weak.expired());
    // Deferred deletions are posted events, so this one is delivered explicitly before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(object);
}
