/*
 * Tests the way from a clicked menu row to text written back: the coordinator captures the
 * selection, may wait for conversation context, sends the text to the engine, replaces the
 * selection, then records and counts the result. The services around it are scripted, so a test
 * answers each stage by hand and can cancel, overtake or fail the call in between. Context comes
 * by a second path: a picture is taken, handed to the context session and read by the extractor on
 * another thread. The studio tests build on the selection and rewrite that the coordinator
 * remembers.
 */
#include "ToneUI/lion/LionCoordinator.h"
#include "ToneUI/lion/LionModel.h"

#include "LionTestSupport.h"
#include "ToneUITesting/ScriptedLionServices.h"

#include <QTemporaryDir>

#include <algorithm>

using namespace tone;
using namespace tone::testing;

namespace {

// Two conversations made here differ only in their text, so comparing them shows which one
// arrived.
ConversationContext conversation(std::string text) {
    return {{ContextTurn(Speaker::me(), std::move(text), 0.9)}};
}

const ReplacementOutcome replaced =
    ReplacementOutcome::replaced({"accessibility", UndoToken::none()});

// A test checks that both the bytes and the source reach the extractor unchanged.
WindowSnapshot picture() {
    return {QByteArray("png-bytes"), CaptureContext{"Chat", "org.example.Chat"}};
}

// The tests hold the same services, sessions and history as the coordinator, so they can drive a
// stage and look at its effect from outside. Capture replies, picture replies and clock steps
// resume the coordinator before they return, so checks may follow directly; answers from the
// engine and the extractor need the event loop pumped first.
class LionCoordinatorTest : public QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // folder for its history.
        ASSERT_TRUE(folder.isValid());
        history = std::make_shared<HistoryStore>(folder.path().toStdString(), 50);
        session = std::make_shared<RewriteSession>(rewriter);
        contextSession = std::make_shared<ContextSession>(extractor, clock.sleep());
        // The lambdas read the fixture's fields whenever they are called, so a test can change
        // historyOn after the coordinator has been built.
        coordinator = std::make_unique<LionCoordinator>(
            capturer, replacer, session, history, [this] { return historyOn; },
            [this] { return fixedNow; }, snapshotter, contextSession, [this] { ++completions; });
        replacer->answerAtOnce = replaced;  // tests that look at the replacement set their own
    }

    LionMenuRow toneRow(std::optional<LanguageCode> language = std::nullopt) {
        return {LionMenuRow::Rewrite{makeTone("polite", "Polite"), std::move(language)}, "polite",
                "🙂", "Polite"};
    }

    /// Starts a lion rewrite whose capture finds `text`.
    Started<ApplyResult> rewriteCaptured(std::string text = "you are late again") {
        auto call = start(coordinator->rewrite(toneRow()));
        // The reply resumes the rewrite before it returns. By then the rewrite has reached the
        // engine, or waits for the context if a picture is pending.
        capturer->reply(CaptureOutcome::captured(selectionOf(std::move(text)), "accessibility"));
        return call;
    }

    /// The rewrite, answered by the engine with `answer` and replaced as `outcome`.
    ApplyResult rewriteThrough(std::string answer, ReplacementOutcome outcome) {
        replacer->answerAtOnce = std::move(outcome);
        auto call = rewriteCaptured();
        // callCount() - 1 is the newest request. A pending context would hold the rewrite back
        // before the engine, so this helper must not be used while one is being prepared.
        rewriter->complete(rewriter->callCount() - 1, std::move(answer));
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // do not compile in a function that returns one.
        EXPECT_TRUE(pumpUntil([&] { return call.done(); }));
        return call.value();
    }

    // Declared first and so destroyed last: the folder is removed only after the history store
    // that uses it is gone.
    QTemporaryDir folder;
    ManualClock clock;
    std::shared_ptr<ScriptedCapturer> capturer = std::make_shared<ScriptedCapturer>();
    std::shared_ptr<ScriptedReplacer> replacer = std::make_shared<ScriptedReplacer>();
    std::shared_ptr<ScriptedRewriter> rewriter = std::make_shared<ScriptedRewriter>();
    std::shared_ptr<ScriptedSnapshotter> snapshotter = std::make_shared<ScriptedSnapshotter>();
    std::shared_ptr<ScriptedExtractor> extractor = std::make_shared<ScriptedExtractor>();
    std::shared_ptr<HistoryStore> history;
    std::shared_ptr<RewriteSession> session;
    std::shared_ptr<ContextSession> contextSession;
    std::unique_ptr<LionCoordinator> coordinator;
    bool historyOn = true;
    // Constant, so that the date of a history entry can be compared exactly.
    std::chrono::system_clock::time_point fixedNow =
        std::chrono::system_clock::from_time_t(1'700'000'000);
    // Goes up when text was delivered, in place or by way of the clipboard; failed, silent and
    // cancelled rewrites leave it alone.
    int completions = 0;
};

}  // namespace

TEST_F(LionCoordinatorTest, RowsThatAreNotRewritesAreSilentAndCaptureNothing) {
    const Tone translate = makeTone("translate", "Translate", true);
    // None of these rows carries a Rewrite, so the call must end before the selection is captured.
    for (const auto& row :
         {LionMenuRow{LionMenuRow::Languages{translate}, "translate", "🌐", "Translate"},
          LionMenuBuilder::backRow(), LionMenuBuilder::expandRow()}) {
        auto call = start(coordinator->rewrite(row));
        ASSERT_TRUE(call.done()) << row.id;
        EXPECT_EQ(call.value(), ApplyResult::silent()) << row.id;
    }
    EXPECT_EQ(capturer->calls, 0);
}

TEST_F(LionCoordinatorTest, ASecondClickWhileCapturingIsIgnored) {
    auto first = start(coordinator->rewrite(toneRow()));
    EXPECT_TRUE(coordinator->isCapturing());
    // The refused call leaves the first one's capture running; the later reply ends that capture
    // and clears the flag.
    auto second = start(coordinator->rewrite(toneRow()));
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.value(), ApplyResult::silent());
    EXPECT_EQ(capturer->calls, 1);
    capturer->reply(CaptureOutcome::nothingSelected());
    EXPECT_FALSE(coordinator->isCapturing());
}

TEST_F(LionCoordinatorTest, CaptureOutcomesBecomeWhatTheLionShows) {
    // A missing selection comes in two forms with different results: the nothingSelected outcome
    // becomes a receipt, the noSelection error a failure. A denied permission has a result of its
    // own, and the text of a system failure is passed on.
    const std::vector<std::pair<CaptureOutcome, ApplyResult>> cases{
        {CaptureOutcome::nothingSelected(), ApplyResult::receipt(ReceiptState::nothingSelected)},
        {CaptureOutcome::failed(CaptureError::noSelection()),
         ApplyResult::failed(TransformError::nothingSelected())},
        {CaptureOutcome::failed(CaptureError::accessibilityDenied()),
         ApplyResult::permissionNeeded()},
        {CaptureOutcome::failed(CaptureError::timedOut()),
         ApplyResult::failed(TransformError::captureTimedOut())},
        {CaptureOutcome::failed(CaptureError::systemFailure("bus gone")),
         ApplyResult::failed(TransformError::captureFailed("bus gone"))},
    };
    // One coordinator takes the cases in turn, so each outcome must also end its capture; a flag
    // left set would make the next rewrite silent.
    for (const auto& [outcome, expected] : cases) {
        auto call = start(coordinator->rewrite(toneRow()));
        capturer->reply(outcome);
        ASSERT_TRUE(call.done());
        EXPECT_EQ(call.value(), expected);
    }
    EXPECT_EQ(rewriter->callCount(), 0u);
    EXPECT_TRUE(history->entries().empty());
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(coordinator->lastSelection());
}

TEST_F(LionCoordinatorTest, ASuccessfulRewriteIsWrittenBackRecordedAndRemembered) {
    replacer->answerAtOnce = replaced;
    auto call = start(coordinator->rewrite(toneRow(LanguageCode("de"))));
    capturer->reply(
        CaptureOutcome::captured(selectionOf("you are late again", "Mail"), "accessibility"));
    ASSERT_EQ(rewriter->callCount(), 1u) << "no context was prepared, so nothing is waited for";
    const TransformRequest& sent = rewriter->request(0);
    EXPECT_EQ(sent.text, "you are late again");
    EXPECT_EQ(sent.tone.id.rawValue, "polite");
    EXPECT_EQ(sent.targetLanguage, LanguageCode("de"));
    EXPECT_FALSE(sent.role);
    EXPECT_EQ(sent.source, (CaptureContext{"Mail", "org.example.Mail"}));
    EXPECT_FALSE(sent.context);

    // The engine names its provider before it finishes, and the remembered rewrite keeps that
    // name.
    rewriter->provider(0, ProviderID::anthropic);
    rewriter->complete(0, "Running a little behind?");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_EQ(call.value(), ApplyResult::done());
    // Each pair holds the new text first and then the text it replaces.
    EXPECT_EQ(replacer->written, (std::vector<std::pair<std::string, std::string>>{
                                     {"Running a little behind?", "you are late again"}}));
    ASSERT_EQ(history->entries().size(), 1u);
    const HistoryEntry& entry = history->entries().front();
    EXPECT_EQ(entry.toneID.rawValue, "polite");
    EXPECT_EQ(entry.original, "you are late again");
    EXPECT_EQ(entry.rewritten, "Running a little behind?");
    EXPECT_EQ(entry.appName, "Mail");
    EXPECT_EQ(entry.date, HistoryDate::fromTimePoint(fixedNow));
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(coordinator->lastRewrite());
    EXPECT_EQ(coordinator->lastRewrite()->provider, ProviderID::anthropic);
    EXPECT_EQ(coordinator->lastSelection()->text, "you are late again");
}

TEST_F(LionCoordinatorTest, ClipboardFallbackStillRecordsAndCompletes) {
    // The user has the text once it is on the clipboard, so this outcome counts as delivered
    // although the result is a receipt and not done.
    EXPECT_EQ(rewriteThrough("Fine.", ReplacementOutcome::copiedToClipboard()),
              ApplyResult::receipt(ReceiptState::clipboardFallback));
    EXPECT_EQ(history->entries().size(), 1u);
    EXPECT_EQ(completions, 1);
}

TEST_F(LionCoordinatorTest, WithHistoryOffNothingIsRecordedButTheRewriteCompletes) {
    // The setting gates the history entry alone; the write-back and the completion callback do not
    // depend on it.
    historyOn = false;
    EXPECT_EQ(rewriteThrough("Fine.", replaced), ApplyResult::done());
    EXPECT_TRUE(history->entries().empty());
    EXPECT_EQ(completions, 1);
}

TEST_F(LionCoordinatorTest, AnEngineErrorIsShownAndTheRememberedRewriteStays) {
    EXPECT_EQ(rewriteThrough("First.", replaced), ApplyResult::done());
    auto call = rewriteCaptured("other text");
    // Index 1 is the second request. Its failure must leave the remembered rewrite and selection
    // as a pair: storing "other text" by itself would set it beside a rewrite of the first text.
    rewriter->fail(1, TransformError::guardrailRefused(ProviderID::openAI));
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_EQ(call.value(),
              ApplyResult::failed(TransformError::guardrailRefused(ProviderID::openAI)));
    EXPECT_EQ(coordinator->lastRewrite()->text, "First.");
    EXPECT_EQ(coordinator->lastSelection()->text, "you are late again");
    EXPECT_EQ(completions, 1);
}

TEST_F(LionCoordinatorTest, AnOvertakenRewriteIsSilentAndWritesNothingBack) {
    replacer->answerAtOnce = replaced;
    auto older = rewriteCaptured("older");
    // The first capture is over, so this click is accepted, unlike one made during a capture. It
    // makes the first rewrite out of date, although the engine still answers that one below.
    auto newer = rewriteCaptured("newer");
    ASSERT_EQ(rewriter->callCount(), 2u);
    rewriter->complete(0, "Older answer.");
    ASSERT_TRUE(pumpUntil([&] { return older.done(); }));
    EXPECT_EQ(older.value(), ApplyResult::silent());
    rewriter->complete(1, "Newer answer.");
    ASSERT_TRUE(pumpUntil([&] { return newer.done(); }));
    EXPECT_EQ(newer.value(), ApplyResult::done());
    EXPECT_EQ(replacer->written,
              (std::vector<std::pair<std::string, std::string>>{{"Newer answer.", "newer"}}));
    EXPECT_EQ(history->entries().size(), 1u);
}

// An empty answer (an HTTP body without text, say) must not delete the user's selection.
TEST_F(LionCoordinatorTest, AnEmptyRewriteReplacesNothingAndFailsAsProviderFailed) {
    // Whitespace alone counts as empty too. Each round adds one request, so callCount() - 1 is 0
    // and then 1.
    for (const std::string answer : {"", " \n\t "}) {
        auto call = rewriteCaptured();
        // Set before the answer, because the failure must name the engine that gave the empty
        // text.
        rewriter->provider(rewriter->callCount() - 1, ProviderID::openAI);
        rewriter->complete(rewriter->callCount() - 1, answer);
        ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
        EXPECT_EQ(call.value(),
                  ApplyResult::failed(TransformError::providerFailed(
                      ProviderID::openAI, std::string(LionCoordinator::emptyRewriteMessage))));
    }
    EXPECT_TRUE(replacer->written.empty());
    EXPECT_TRUE(history->entries().empty());
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(coordinator->lastRewrite());
}

TEST_F(LionCoordinatorTest, AFailedReplacementIsAFailureWithoutHistoryOrCompletion) {
    // The detail "write refused" does not appear in the result, whereas a system failure during
    // capture keeps its text.
    EXPECT_EQ(rewriteThrough("Fine.", ReplacementOutcome::failed(
                                          CaptureError::systemFailure("write refused"))),
              ApplyResult::failed(TransformError::replacementFailed()));
    EXPECT_TRUE(history->entries().empty());
    EXPECT_EQ(completions, 0);
}

TEST_F(LionCoordinatorTest, ContextThatArrivesWithinTheLionsLimitIsUsed) {
    auto prepared = start(coordinator->prepareContext(ContextDecision::capture));
    EXPECT_EQ(coordinator->lastContextDecision(), ContextDecision::capture);
    auto call = rewriteCaptured();
    EXPECT_EQ(rewriter->callCount(), 0u) << "the rewrite waits for the pending picture";
    // The picture ends prepareContext, but the rewrite goes on waiting until the extractor has
    // read it.
    snapshotter->reply(picture());
    ASSERT_TRUE(prepared.done());
    ASSERT_TRUE(extractor->waitForCalls(1));
    EXPECT_EQ(extractor->snapshot(0).png, "png-bytes");
    EXPECT_EQ(extractor->snapshot(0).source, (CaptureContext{"Chat", "org.example.Chat"}));
    // 1.4 seconds is still under the lion's limit of 1.5, so the rewrite is waiting when the
    // answer comes.
    clock.advance(1.4);
    extractor->succeed(0, conversation("are you coming?"));
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 1; }));
    EXPECT_EQ(rewriter->request(0).context, conversation("are you coming?"));
    rewriter->complete(0, "On my way.");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
}

TEST_F(LionCoordinatorTest, ContextLaterThanTheLionsLimitIsNotUsedByThatRewrite) {
    // The returned handle is dropped and the call runs on; this form is used where the end of the
    // preparation is not checked.
    start(coordinator->prepareContext(ContextDecision::capture));
    snapshotter->reply(picture());
    auto call = rewriteCaptured();
    // The wait began after the capture, with the clock still at zero, so this step reaches the
    // limit exactly and the request goes out inside advance().
    clock.advance(1.5);
    ASSERT_EQ(rewriter->callCount(), 1u);
    EXPECT_FALSE(rewriter->request(0).context);
    ASSERT_TRUE(extractor->waitForCalls(1));
    clock.advance(0.5);  // the context arrives 2 s after the capture
    // The request has already been sent, so this answer must not change it; the last check looks
    // at the same request again.
    extractor->succeed(0, conversation("too late"));
    rewriter->complete(0, "Sure.");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_FALSE(rewriter->request(0).context);
}

TEST_F(LionCoordinatorTest, TheStudioWaitsUpToFiveSecondsForTheContext) {
    replacer->answerAtOnce = replaced;
    // Leaves a remembered rewrite behind, which the studio then offers as its seed.
    EXPECT_EQ(rewriteThrough("Fine.", replaced), ApplyResult::done());
    // The studio reads the selection again. The same text lets it continue the remembered rewrite,
    // and an answer at once means that its context wait begins before the clock moves.
    capturer->answerAtOnce =
        CaptureOutcome::captured(selectionOf("you are late again"), "accessibility");

    start(coordinator->prepareContext(ContextDecision::capture));
    snapshotter->reply(picture());
    auto inTime = start(coordinator->studioContext());
    // 4.9 seconds is far past the lion's limit but still within the studio's 5.
    clock.advance(4.9);
    ASSERT_TRUE(extractor->waitForCalls(1));
    extractor->succeed(0, conversation("context"));
    ASSERT_TRUE(pumpUntil([&] { return inTime.done(); }));
    ASSERT_TRUE(inTime.value());
    EXPECT_EQ(inTime.value()->context, conversation("context"));
    EXPECT_EQ(inTime.value()->seed->text, "Fine.");
    // The field carries the last decision even when that was to capture, not only a refusal.
    EXPECT_EQ(inTime.value()->contextRefusal, ContextDecision::capture);

    // Preparing again discards the context read in the first round; otherwise the next studio call
    // would receive it at once.
    start(coordinator->prepareContext(ContextDecision::capture));
    snapshotter->reply(picture());
    auto tooLate = start(coordinator->studioContext());
    clock.advance(5.0);
    ASSERT_TRUE(tooLate.done());
    EXPECT_FALSE(tooLate.value()->context);
}

TEST_F(LionCoordinatorTest, ARefusedDecisionTakesNoPictureAndTheRewriteDoesNotWait) {
    start(coordinator->prepareContext(ContextDecision::capture));  // picture pending
    // The second decision replaces the first and ends its pending state, so the rewrite below
    // finds an idle session and goes straight to the engine.
    start(coordinator->prepareContext(ContextDecision::screenRecordingDenied));
    EXPECT_EQ(coordinator->lastContextDecision(), ContextDecision::screenRecordingDenied);
    EXPECT_EQ(snapshotter->calls, 1);
    auto call = rewriteCaptured();
    EXPECT_EQ(rewriter->callCount(), 1u);
    EXPECT_EQ(clock.sleeping(), 0u);
    rewriter->complete(0, "Ok.");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    snapshotter->reply(picture());  // the first opening's picture, too late to be read
    // Gives a read that was started by mistake a chance to show itself before the count is
    // checked.
    pump();
    EXPECT_EQ(extractor->callCount(), 0u);
}

TEST_F(LionCoordinatorTest, NoPictureReleasesAWaitingRewriteAtOnce) {
    start(coordinator->prepareContext(ContextDecision::capture));
    auto call = rewriteCaptured();
    EXPECT_EQ(rewriter->callCount(), 0u);
    // The missing picture ends the wait inside reply(), so neither the clock nor the event loop
    // has to move before the check.
    snapshotter->reply(std::nullopt);
    ASSERT_EQ(rewriter->callCount(), 1u);
    EXPECT_FALSE(rewriter->request(0).context);
    rewriter->complete(0, "Ok.");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
}

// A picture that arrives after the lion was dismissed belongs to nobody: reading it would
// send another moment's window (maybe of an application where context is off) to a vendor.
TEST_F(LionCoordinatorTest, APictureTakenAcrossAResetIsDroppedUnread) {
    // Three ways in which a pending picture goes out of date. The last one opens with a refusing
    // decision, so no second picture is requested and the reply below can only belong to the first
    // opening.
    const std::vector<std::pair<std::string, std::function<void()>>> resets{
        {"dismissed", [this] { coordinator->cancelContext(); }},
        {"studio closed", [this] { coordinator->forget(); }},
        {"opened again",
         [this] { start(coordinator->prepareContext(ContextDecision::blockedByApp)); }},
    };
    for (const auto& [name, reset] : resets) {
        start(coordinator->prepareContext(ContextDecision::capture));
        reset();
        snapshotter->reply(picture());
        pump();
        EXPECT_EQ(extractor->callCount(), 0u) << name;
        EXPECT_FALSE(contextSession->isRunning()) << name;
        // A session left pending would hold this caller for up to 5 seconds; an answer at once
        // shows that nobody will wait for the dropped picture.
        auto value = start(contextSession->value(5));
        EXPECT_TRUE(value.done()) << name;
    }
}

TEST_F(LionCoordinatorTest, TheStudioCapturesAfreshWhenNothingIsRemembered) {
    auto fresh = start(coordinator->studioContext());
    // Only one capture runs at a time: a call made meanwhile gets nothing at once and does not
    // join the first one's result.
    auto whileCapturing = start(coordinator->studioContext());
    ASSERT_TRUE(whileCapturing.done());
    EXPECT_FALSE(whileCapturing.value());
    capturer->reply(CaptureOutcome::captured(selectionOf("fresh text"), "pasteboard"));
    ASSERT_TRUE(fresh.done());
    ASSERT_TRUE(fresh.value());
    EXPECT_EQ(fresh.value()->selection.text, "fresh text");
    EXPECT_FALSE(fresh.value()->seed);
    EXPECT_FALSE(fresh.value()->contextRefusal);
    // The selection is remembered even though nothing was rewritten, because apply() later takes
    // it as its target.
    EXPECT_EQ(coordinator->lastSelection()->text, "fresh text");
    EXPECT_FALSE(coordinator->lastRewrite());

    coordinator->forget();
    auto nothing = start(coordinator->studioContext());
    capturer->reply(CaptureOutcome::failed(CaptureError::timedOut()));
    ASSERT_TRUE(nothing.done());
    EXPECT_FALSE(nothing.value());
    // A failed capture must clear the flag as well, or the studio could not capture again.
    EXPECT_FALSE(coordinator->isCapturing());
}

TEST_F(LionCoordinatorTest, ApplyWritesTheStudioTextRecordsAndCompletes) {
    // apply() works on the remembered selection, and here it is the studio call that stores one.
    auto fresh = start(coordinator->studioContext());
    capturer->reply(CaptureOutcome::captured(selectionOf("original"), "accessibility"));
    ASSERT_TRUE(fresh.done());

    replacer->answerAtOnce = replaced;
    auto written = start(coordinator->apply("studio draft", ToneID{"warm"}));
    ASSERT_TRUE(written.done());
    EXPECT_TRUE(written.value().isDone());
    replacer->answerAtOnce = ReplacementOutcome::copiedToClipboard();
    auto copied = start(coordinator->apply("second draft", ToneID{"warm"}));
    ASSERT_TRUE(copied.done());
    EXPECT_EQ(copied.value(), ApplyResult::receipt(ReceiptState::clipboardFallback));
    // The third draft fails, so history and completions stay at 2 while the replacer has seen 3
    // attempts.
    replacer->answerAtOnce = ReplacementOutcome::failed(CaptureError::timedOut());
    auto failed = start(coordinator->apply("third draft", ToneID{"warm"}));
    ASSERT_TRUE(failed.done());
    EXPECT_EQ(failed.value(), ApplyResult::failed(TransformError::replacementFailed()));
    EXPECT_EQ(history->entries().size(), 2u);
    EXPECT_EQ(history->entries().front().toneID.rawValue, "warm");
    EXPECT_EQ(history->entries().front().original, "original");
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(coordinator->lastSelection()->text, "original") << "the studio forgets it afterwards";

    coordinator->forget();
    // With no selection remembered there is nothing to replace, so the call ends silent without
    // reaching the replacer and its count stays at 3.
    auto withoutSelection = start(coordinator->apply("draft", ToneID{"warm"}));
    ASSERT_TRUE(withoutSelection.done());
    EXPECT_TRUE(withoutSelection.value().isSilent());
    EXPECT_EQ(replacer->written.size(), 3u);
    EXPECT_EQ(completions, 2);
}

TEST_F(LionCoordinatorTest, CancelContextForgetsTheDecisionSoTheStudioGetsNoRefusal) {
    start(coordinator->prepareContext(ContextDecision::disabledBySetting));
    // The decision is cleared along with the wait, so that a studio opened later does not show a
    // refusal from an opening that is over.
    coordinator->cancelContext();
    EXPECT_FALSE(coordinator->lastContextDecision());
    auto studio = start(coordinator->studioContext());
    capturer->reply(CaptureOutcome::captured(selectionOf("text"), "accessibility"));
    ASSERT_TRUE(studio.done());
    EXPECT_FALSE(studio.value()->contextRefusal);
}

// Hiding the lion during a rewrite (the program becoming active) cancels the context reading:
// the rewrite waits no longer for the context, the picture still being taken is never read,
// and its late result does not bring the lion back.
TEST_F(LionCoordinatorTest, HidingTheLionDuringARewrite) {
    LionModel model([] { return true; }, [] { return std::vector{LionMenuBuilder::expandRow()}; },
                    [] { return std::vector<LanguageCode>{}; }, [] { return false; }, [](bool) {},
                    [] { return ProviderReadiness::ready(); });
    model.update("you are late again");
    model.openMenu();
    start(coordinator->prepareContext(ContextDecision::capture));
    model.beginWorking(makeTone("polite"));
    auto call = rewriteCaptured();
    EXPECT_EQ(rewriter->callCount(), 0u);

    // Hiding changes only the model; it is the separate call to cancelContext that releases the
    // waiting rewrite.
    model.hide();
    coordinator->cancelContext();
    ASSERT_EQ(rewriter->callCount(), 1u) << "released at once, without waiting for its limit";
    EXPECT_FALSE(rewriter->request(0).context);
    snapshotter->reply(picture());
    pump();
    EXPECT_FALSE(contextSession->isRunning()) << "nothing goes to the vendor after Escape";
    EXPECT_EQ(extractor->callCount(), 0u);

    // The rewrite itself was not cancelled, so its failure still reaches the caller and is passed
    // to the model, which has to stay hidden all the same.
    rewriter->fail(0, TransformError::guardrailRefused(ProviderID::anthropic));
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    ASSERT_TRUE(call.value().asFailed());
    model.fail(call.value().asFailed()->error);
    EXPECT_TRUE(model.state().isHidden());
}

// Expand after a lion rewrite continues it only on the same selection: another text selected
// since (after undoing the rewrite, say) must not get the old text's rewrite, its engine
// request or its write-back.
TEST_F(LionCoordinatorTest, TheStudioContinuesTheLastRewriteOnlyOnTheSameSelection) {
    struct Case {
        const char* name;
        CapturedSelection current;
        bool continues;
    };
    // The rewrite in each round uses the helper's default text and names no application, so the
    // first row relies on Mail being the default of selectionOf.
    const std::vector<Case> cases{
        {"the same text in the same application", selectionOf("you are late again", "Mail"), true},
        {"another text", selectionOf("You idiots broke the build", "Mail"), false},
        {"the same text in another application", selectionOf("you are late again", "Chat"), false},
    };
    for (const auto& c : cases) {
        // forget drops what the round before left remembered. The preset capture has to go as
        // well, so that the rewrite takes its selection from the helper's reply and not from the
        // last case.
        coordinator->forget();
        capturer->answerAtOnce.reset();
        EXPECT_EQ(rewriteThrough("Fine.", replaced), ApplyResult::done()) << c.name;
        capturer->answerAtOnce = CaptureOutcome::captured(c.current, "accessibility");
        auto studio = start(coordinator->studioContext());
        ASSERT_TRUE(studio.done() && studio.value()) << c.name;
        EXPECT_EQ(studio.value()->selection.text, c.current.text) << c.name;
        EXPECT_EQ(studio.value()->selection.sourceApp, c.current.sourceApp) << c.name;
        EXPECT_EQ(studio.value()->seed.has_value(), c.continues) << c.name;
        if (c.continues) {
            EXPECT_EQ(studio.value()->seed->text, "Fine.") << c.name;
        }
        // A selection that does not match also erases the remembered rewrite, so a later studio
        // call cannot bring it back.
        EXPECT_EQ(coordinator->lastRewrite().has_value(), c.continues) << c.name;

        // Replace writes over the selection the studio shows, and records that as original.
        replacer->written.clear();
        // studioContext has stored the current selection by now, so apply must target that text
        // and not the one the lion rewrote earlier.
        auto applied = start(coordinator->apply("Studio draft.", ToneID{"polite"}));
        ASSERT_TRUE(applied.done()) << c.name;
        EXPECT_EQ(
            replacer->written,
            (std::vector<std::pair<std::string, std::string>>{{"Studio draft.", c.current.text}}))
            << c.name;
        // The round has left two entries, the lion's and the studio's, so the studio's is found by
        // its text without relying on their order.
        const auto& entries = history->entries();
        const auto studioEntry =
            std::find_if(entries.begin(), entries.end(),
                         [](const HistoryEntry& e) { return e.rewritten == "Studio draft."; });
        // This must stop the test, because the next check dereferences the iterator.
        ASSERT_NE(studioEntry, entries.end()) << c.name;
        EXPECT_EQ(studioEntry->original, c.current.text) << c.name;
        (void)history->clear();
    }
}

// Escape while the lion works, at each step of the rewrite: nothing is written back, nothing
// is recorded, and an engine already at work is told to stop.
TEST_F(LionCoordinatorTest, ACancelledRewriteStopsTheEngineAndWritesNothing) {
    replacer->answerAtOnce = replaced;
    // While the selection is read.
    auto capturing = start(coordinator->rewrite(toneRow()));
    // The capture is not broken off: its reply still arrives, and the cancelled rewrite drops it
    // before the engine is asked.
    coordinator->cancelRewrite();
    capturer->reply(CaptureOutcome::captured(selectionOf("you are late again"), "accessibility"));
    ASSERT_TRUE(capturing.done());
    EXPECT_EQ(capturing.value(), ApplyResult::silent());
    EXPECT_EQ(rewriter->callCount(), 0u);

    // While it waits for the conversation.
    start(coordinator->prepareContext(ContextDecision::capture));
    auto waiting = rewriteCaptured();
    // The rewrite is cancelled before the context, because cancelContext releases a waiting
    // rewrite at once; in the other order it would go on to the engine.
    coordinator->cancelRewrite();
    coordinator->cancelContext();
    snapshotter->reply(std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return waiting.done(); }));
    EXPECT_EQ(waiting.value(), ApplyResult::silent());
    EXPECT_EQ(rewriter->callCount(), 0u);

    // While the engine streams its answer.
    auto streaming = rewriteCaptured();
    // Still index 0, because neither of the two earlier steps reached the engine.
    rewriter->partial(0, "Kindly:");
    pump();
    coordinator->cancelRewrite();
    EXPECT_TRUE(rewriter->isCancelled(0)) << "the engine's transfer or agent is stopped";
    // The engine is given no final answer here; cancelling alone must end the call.
    ASSERT_TRUE(pumpUntil([&] { return streaming.done(); }));
    EXPECT_EQ(streaming.value(), ApplyResult::silent());

    EXPECT_TRUE(replacer->written.empty());
    EXPECT_TRUE(replacer->copied.empty());
    EXPECT_TRUE(history->entries().empty());
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(coordinator->lastRewrite());

    // The next rewrite is not cancelled by the earlier Escape.
    EXPECT_EQ(rewriteThrough("Fine.", replaced), ApplyResult::done());
}

// The caret moved, another field or window took the focus, or other text is selected: the
// rewrite goes to the clipboard with its receipt instead of landing there. Both write-backs,
// the lion's and the studio's, look first.
TEST_F(LionCoordinatorTest, AWriteBackWhereTheSelectionChangedLeavesTheTextOnTheClipboard) {
    replacer->answerAtOnce = replaced;
    // With this answer from the check, the coordinator copies the text and skips the replacement,
    // so the preset success above is not used.
    replacer->selectionCheck = SelectionCheck::changed;
    EXPECT_EQ(rewriteThrough("Fine.", replaced),
              ApplyResult::receipt(ReceiptState::clipboardFallback));
    // The check receives the original text, not the rewrite, because the original is what should
    // still be selected.
    EXPECT_EQ(replacer->checked, std::vector<std::string>{"you are late again"});
    EXPECT_TRUE(replacer->written.empty());
    EXPECT_EQ(replacer->copied, std::vector<std::string>{"Fine."});

    // No studio call comes before this, so apply takes the selection that the lion's rewrite left
    // remembered and has it checked again.
    auto studio = start(coordinator->apply("Studio draft.", ToneID{"polite"}));
    ASSERT_TRUE(studio.done());
    EXPECT_EQ(studio.value(), ApplyResult::receipt(ReceiptState::clipboardFallback));
    EXPECT_TRUE(replacer->written.empty());
    EXPECT_EQ(replacer->copied, (std::vector<std::string>{"Fine.", "Studio draft."}));
    // Left on the clipboard, as when no strategy could write: recorded and completed.
    EXPECT_EQ(history->entries().size(), 2u);
    EXPECT_EQ(completions, 2);

    // Where the check cannot tell (no accessibility), the chain goes ahead as before.
    replacer->selectionCheck = SelectionCheck::unknown;
    EXPECT_EQ(rewriteThrough("Fine.", replaced), ApplyResult::done());
    // One write in all: the two deliveries with a changed selection added none.
    EXPECT_EQ(replacer->written.size(), 1u);
}
