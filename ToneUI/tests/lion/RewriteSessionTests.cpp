/*
 * Runs a RewriteSession against a scripted engine, so that each test decides which events arrive,
 * in what order and when the main thread gets to see them. A test starts a call, feeds events to
 * the engine's stream by index (0 for the first stream, 1 for the next) and pumps the event loop
 * until the handler or the call has moved on. The pumps are part of the scenario: partials sent
 * without one in between can merge into the newest. The session's generation decides the outcome,
 * since a call that is no longer the newest ends cancelled whatever its engine delivers.
 */
#include "ToneUI/lion/RewriteSession.h"

#include "LionTestSupport.h"
#include "ToneUITesting/ScriptedLionServices.h"

#include <QSignalSpy>

using namespace tone;
using namespace tone::testing;

namespace {

class RewriteSessionTest : public QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        rewriter = std::make_shared<ScriptedRewriter>();
        session = std::make_unique<RewriteSession>(rewriter);
    }

    TransformRequest request(std::string text = "draft") {
        TransformRequest r;
        r.text = std::move(text);
        r.tone = makeTone("polite");
        return r;
    }

    // Without a vector the handler stays empty, which the session has to accept. The vector is
    // captured by pointer, so it must outlive the call.
    Started<RewriteResult> startRewrite(std::vector<std::string>* partials = nullptr) {
        RewriteSession::PartialHandler handler;
        if (partials) handler = [partials](const std::string& text) { partials->push_back(text); };
        return start(session->rewrite(request(), handler));
    }

    // Shared with the session, so a test can go on scripting the streams the session listens to.
    std::shared_ptr<ScriptedRewriter> rewriter;
    std::unique_ptr<RewriteSession> session;
};

}  // namespace

// The stream ends without announcing an engine or completing a text, so the result falls back to
// empty text and foundationModels instead of an error.
TEST_F(RewriteSessionTest, AnEmptyStreamSucceedsWithNoTextFromTheFirstEngine) {
    auto call = startRewrite();
    rewriter->finish(0);
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    ASSERT_TRUE(call.value().ok());
    EXPECT_EQ(call.value().value(),
              (Rewrite{"", ProviderID::foundationModels, makeTone("polite")}));
}

TEST_F(RewriteSessionTest, TheLastTextCountsAndEachPartialReachesTheHandler) {
    std::vector<std::string> partials;
    QSignalSpy generations(session.get(), &RewriteSession::generationChanged);
    auto call = startRewrite(&partials);
    // The generation moves as soon as the call starts, before any engine event or pump.
    EXPECT_EQ(session->generation(), 1);
    EXPECT_EQ(generations.count(), 1);
    rewriter->provider(0, ProviderID::anthropic);
    rewriter->partial(0, "Dear");
    // Waits for "Dear" before sending more; otherwise "Dear Sam" could replace it and the handler
    // would hear one partial instead of two.
    ASSERT_TRUE(pumpUntil([&] { return partials.size() == 1; }));
    rewriter->partial(0, "Dear Sam");
    rewriter->complete(0, "Dear Sam, thanks.");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    // The completed text goes into the result only and is not reported as a partial.
    EXPECT_EQ(partials, (std::vector<std::string>{"Dear", "Dear Sam"}));
    EXPECT_EQ(call.value().value(),
              (Rewrite{"Dear Sam, thanks.", ProviderID::anthropic, makeTone("polite")}));
}

// Partials that arrive while the main thread is busy elsewhere are not queued up behind it:
// the handler gets the newest, and the engine's start and end events all still arrive.
TEST_F(RewriteSessionTest, PartialsThatPileUpReachTheHandlerAsTheNewestOnly) {
    std::vector<std::string> partials;
    auto call = startRewrite(&partials);
    rewriter->provider(0, ProviderID::anthropic);
    for (int i = 1; i <= 500; ++i)
        rewriter->partial(0, std::string(static_cast<std::size_t>(i), 'x'));
    // An engine event splits the run of partials. The 500 before it shrink to the last, of 500
    // characters, and "Hi" gives way to "Hi Sam", so the handler is called twice. The result names
    // openAI, the engine announced last.
    rewriter->provider(0, ProviderID::openAI);
    rewriter->partial(0, "Hi");
    rewriter->partial(0, "Hi Sam");
    rewriter->complete(0, "Hi Sam!");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_EQ(partials, (std::vector<std::string>{std::string(500, 'x'), "Hi Sam"}));
    EXPECT_EQ(call.value().value(), (Rewrite{"Hi Sam!", ProviderID::openAI, makeTone("polite")}));
}

TEST_F(RewriteSessionTest, APartialAfterTheCompletedEventIsTheText) {
    auto call = startRewrite();
    rewriter->partial(0, "one");
    rewriter->complete(0, "two");  // finishes the stream too
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_EQ(call.value().value().text, "two");
}

TEST_F(RewriteSessionTest, NewestWinsAndTheOverlappedCallEndsCancelledWithoutBeingStopped) {
    std::vector<std::string> olderPartials, newerPartials;
    auto older = startRewrite(&olderPartials);
    rewriter->partial(0, "old 1");
    // Delivers "old 1" while the older call is still the newest; after the next start it would be
    // dropped.
    pump();
    auto newer = startRewrite(&newerPartials);
    rewriter->partial(0, "old 2");  // the older call is overtaken: nobody hears this
    rewriter->partial(1, "new 1");
    pump();
    EXPECT_FALSE(rewriter->isCancelled(0)) << "an overtaken rewrite runs to its end";
    rewriter->complete(0, "old final");
    ASSERT_TRUE(pumpUntil([&] { return older.done(); }));
    EXPECT_EQ(older.value().error(), TransformError::cancelled());
    // The older stream's end must not settle the newer call, which still waits for its own stream.
    EXPECT_FALSE(newer.done());
    rewriter->complete(1, "new final");
    ASSERT_TRUE(pumpUntil([&] { return newer.done(); }));
    EXPECT_EQ(olderPartials, (std::vector<std::string>{"old 1"}));
    EXPECT_EQ(newerPartials, (std::vector<std::string>{"new 1"}));
    EXPECT_EQ(newer.value().value().text, "new final");
}

// Only calls still running can be overtaken. Starting the second one raises the generation but
// leaves the finished result alone.
TEST_F(RewriteSessionTest, ACallThatEndedBeforeTheNextStartedKeepsItsResult) {
    auto first = startRewrite();
    rewriter->complete(0, "first");
    ASSERT_TRUE(pumpUntil([&] { return first.done(); }));
    auto second = startRewrite();
    EXPECT_EQ(first.value().value().text, "first");
    rewriter->complete(1, "second");
    ASSERT_TRUE(pumpUntil([&] { return second.done(); }));
}

TEST_F(RewriteSessionTest, EngineErrorsPassUnchangedOnlyWhileNewest) {
    auto call = startRewrite();
    rewriter->fail(0, TransformError::textTooLong(100, 120, ProviderID::openAI));
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_EQ(call.value().error(), TransformError::textTooLong(100, 120, ProviderID::openAI));

    auto overtaken = startRewrite();
    // Overtakes the call without starting another, so the engine's own error is replaced by
    // cancelled.
    session->invalidate();
    rewriter->fail(1, TransformError::textTooLong(100, 120, ProviderID::openAI));
    ASSERT_TRUE(pumpUntil([&] { return overtaken.done(); }));
    EXPECT_EQ(overtaken.value().error(), TransformError::cancelled());
}

// Invalidating raises the generation from 1 to 2, just as a new rewrite would, so even a text that
// completes normally comes back as cancelled.
TEST_F(RewriteSessionTest, InvalidateMakesACompletedCallCancelled) {
    auto call = startRewrite();
    session->invalidate();
    EXPECT_EQ(session->generation(), 2);
    rewriter->complete(0, "late");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_EQ(call.value().error(), TransformError::cancelled());
}

TEST_F(RewriteSessionTest, ForeignErrorsBecomeProviderFailedAgainstTheLastAnnouncedEngine) {
    // The engine throws when called, before it can announce a provider, so the failure is charged
    // to the default, foundationModels.
    rewriter->throwOnCall = "adapter exploded";
    auto beforeAnyEvent = startRewrite();
    ASSERT_TRUE(pumpUntil([&] { return beforeAnyEvent.done(); }));
    EXPECT_EQ(beforeAnyEvent.value().error(),
              TransformError::providerFailed(ProviderID::foundationModels, "adapter exploded"));

    rewriter->throwOnCall.reset();
    auto call = start(session->rewrite(
        request(), [](const std::string&) { throw std::runtime_error("handler broke"); }));
    // The call that threw opened no stream, so this one has index 0. Its handler throws on the
    // first partial, and the error is charged to openAI because that was announced before.
    rewriter->provider(0, ProviderID::openAI);
    rewriter->partial(0, "text");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_EQ(call.value().error(),
              TransformError::providerFailed(ProviderID::openAI, "handler broke"));
    EXPECT_TRUE(rewriter->isCancelled(0)) << "the session stops listening once it has its answer";
}

TEST_F(RewriteSessionTest, AStopRequestCancelsTheEnginesStreamAndEndsTheCallCancelled) {
    std::vector<std::string> partials;
    std::stop_source stop;
    auto call = start(session->rewrite(
        request(), [&](const std::string& text) { partials.push_back(text); }, stop.get_token()));
    rewriter->partial(0, "Kindly");
    ASSERT_TRUE(pumpUntil([&] { return partials.size() == 1; }));
    stop.request_stop();
    // Checked without pumping: the cancel has to reach the engine within request_stop() itself,
    // not on a later turn of the event loop.
    EXPECT_TRUE(rewriter->isCancelled(0)) << "the engine is asked to stop at once";
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_EQ(call.value().error(), TransformError::cancelled());
    EXPECT_EQ(session->generation(), 1) << "a later rewrite is not overtaken by the stop";

    // With a token stopped beforehand the engine still gets a call, hence index 1, but its stream
    // is already cancelled when the start returns.
    std::stop_source stopped;
    stopped.request_stop();
    auto late = start(session->rewrite(request(), {}, stopped.get_token()));
    EXPECT_TRUE(rewriter->isCancelled(1));
    ASSERT_TRUE(pumpUntil([&] { return late.done(); }));
    EXPECT_EQ(late.value().error(), TransformError::cancelled());
}
