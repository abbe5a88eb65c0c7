/*
 * Checks how a context session hands one conversation to the callers waiting for it. A test marks
 * a picture as pending or starts a read, asks for the value with a limit in seconds, then lets the
 * scripted extractor answer or moves the manual clock past the limit. Reads run on their own
 * threads, so a test first waits until the read has registered and then pumps the event loop until
 * its answer is delivered. Resets and new starts move a generation counter on, which is how an
 * answer to an older picture is told apart and dropped.
 */
#include "ToneUI/lion/ContextSession.h"

#include "LionTestSupport.h"
#include "ToneUITesting/ScriptedLionServices.h"

using namespace tone;
using namespace tone::testing;

namespace {

ConversationContext conversation(std::string text) {
    return ConversationContext{{ContextTurn(Speaker::other("Sam"), std::move(text), 0.9)}};
}

// The bytes are never decoded here; they serve as a label that tells one read from another.
ContextSnapshot picture(std::string png = "png") {
    return {std::move(png), std::nullopt};
}

class ContextSessionTest : public QtTest {
protected:
    void SetUp() override {
        QtTest::SetUp();
        extractor = std::make_shared<ScriptedExtractor>();
        session = std::make_unique<ContextSession>(extractor, clock.sleep());
    }

    using Value = std::optional<ConversationContext>;

    // Members are destroyed in reverse order, so the session goes before the clock whose sleep
    // function it was given.
    ManualClock clock;
    std::shared_ptr<ScriptedExtractor> extractor;
    std::unique_ptr<ContextSession> session;
};

}  // namespace

TEST_F(ContextSessionTest, AnIdleSessionAnswersAtOnceWithoutWaiting) {
    auto value = start(session->value(ContextSession::lionWait));
    ASSERT_TRUE(value.done());
    EXPECT_FALSE(value.value());
    // No sleeper means that an idle session never enters the timed wait.
    EXPECT_EQ(clock.sleeping(), 0u);
    EXPECT_EQ(session->phase(), ContextSession::Phase::idle);
}

TEST_F(ContextSessionTest, APendingPictureThatNeverComesReleasesTheCallerAtItsLimit) {
    session->markPending();
    EXPECT_EQ(session->phase(), ContextSession::Phase::pending);
    auto value = start(session->value(1.5));
    // 1.49 of 1.5 seconds keeps the caller waiting; the last 0.01 reaches the limit, and the
    // release needs no pump.
    clock.advance(1.49);
    EXPECT_FALSE(value.done());
    clock.advance(0.01);
    ASSERT_TRUE(value.done());
    EXPECT_FALSE(value.value());
    EXPECT_EQ(session->waiterCount(), 0u);
}

TEST_F(ContextSessionTest, AWaitingCallerReceivesTheExtractionThatStartsAfterIt) {
    session->markPending();
    auto value = start(session->value(5));
    session->start(picture("window"));
    // The answer below addresses the read by index, so the read must first have registered from
    // its own thread.
    ASSERT_TRUE(extractor->waitForCalls(1));
    EXPECT_EQ(extractor->snapshot(0).png, "window");
    extractor->succeed(0, conversation("hi"));
    ASSERT_TRUE(pumpUntil([&] { return value.done(); }));
    EXPECT_EQ(value.value(), conversation("hi"));
    EXPECT_EQ(session->phase(), ContextSession::Phase::done);

    // Done: any number of later callers get the same context at once, and the first
    // caller's time limit passing later resumes nobody a second time.
    for (int i = 0; i < 3; ++i) {
        auto again = start(session->value(1.5));
        ASSERT_TRUE(again.done());
        EXPECT_EQ(again.value(), conversation("hi"));
    }
    clock.advance(10);
    EXPECT_EQ(session->waiterCount(), 0u);
}

TEST_F(ContextSessionTest, AFailedExtractionGivesNothingNowAndLater) {
    session->start(picture());
    auto value = start(session->value(5));
    ASSERT_TRUE(extractor->waitForCalls(1));
    extractor->fail(0);
    ASSERT_TRUE(pumpUntil([&] { return value.done(); }));
    EXPECT_FALSE(value.value());
    auto later = start(session->value(5));
    ASSERT_TRUE(later.done());
    EXPECT_FALSE(later.value());
}

TEST_F(ContextSessionTest, TheNewestStartWinsEvenWhenTheOlderAnswersFirst) {
    session->start(picture("first"));
    // The caller joins during the first read and must keep its place when the second start
    // replaces that read.
    auto value = start(session->value(5));
    session->start(picture("second"));
    ASSERT_TRUE(extractor->waitForCalls(2));
    // The two reads run on their own threads, so either may have registered first.
    const std::size_t first = extractor->snapshot(0).png == "first" ? 0 : 1;
    ASSERT_TRUE(pumpUntil([&] { return extractor->wasStopped(first); }))
        << "the older read is asked to stop";
    // The indexes are 0 and 1, so 1 - first is the other read: first = 1 gives 0.
    extractor->succeed(1 - first, conversation("second"));
    ASSERT_TRUE(pumpUntil([&] { return value.done(); }));
    EXPECT_EQ(value.value(), conversation("second"));
}

TEST_F(ContextSessionTest, AResultOfAnOlderGenerationIsDropped) {
    session->start(picture("first"));
    ASSERT_TRUE(extractor->waitForCalls(1));
    extractor->succeed(0, conversation("stale"));  // answered before the stop reaches it
    session->start(picture("second"));
    auto value = start(session->value(5));
    ASSERT_TRUE(extractor->waitForCalls(2));
    // Gives the first read's answer its chance to be delivered; without this the next check could
    // hold merely because no event had run.
    pump();
    EXPECT_FALSE(value.done()) << "the first read's answer belongs to an older generation";
    extractor->succeed(1, conversation("fresh"));
    ASSERT_TRUE(pumpUntil([&] { return value.done(); }));
    EXPECT_EQ(value.value(), conversation("fresh"));
}

TEST_F(ContextSessionTest, ResetReleasesWaitersAtOnceAndLaterCallersDoNotWait) {
    session->markPending();
    auto first = start(session->value(5));
    auto second = start(session->value(1.5));
    session->reset();
    // No pump comes before this, so reset itself releases the callers before it returns.
    ASSERT_TRUE(first.done());
    ASSERT_TRUE(second.done());
    EXPECT_FALSE(first.value());
    auto after = start(session->value(5));
    EXPECT_TRUE(after.done());
    clock.advance(10);  // the released callers' limits pass without resuming anything again
}

TEST_F(ContextSessionTest, CancelKeepsWaitersUntilTheirLimitOrANewExtraction) {
    session->markPending();
    auto keptUntilLimit = start(session->value(1.5));
    session->cancel();
    EXPECT_EQ(session->phase(), ContextSession::Phase::idle);
    // Cancel goes idle but, unlike reset, leaves the caller waiting, and its 1.5 second limit
    // still runs.
    EXPECT_FALSE(keptUntilLimit.done());
    clock.advance(1.5);
    ASSERT_TRUE(keptUntilLimit.done());

    session->markPending();
    auto servedByNewStart = start(session->value(5));
    session->cancel();
    session->start(picture());
    ASSERT_TRUE(extractor->waitForCalls(1));
    // Index 0, since the first half of the test never started a read.
    extractor->succeed(0, conversation("arrived"));
    ASSERT_TRUE(pumpUntil([&] { return servedByNewStart.done(); }));
    EXPECT_EQ(servedByNewStart.value(), conversation("arrived"));
}

TEST_F(ContextSessionTest, EveryResetStartAndMarkAdvancesTheGeneration) {
    const auto before = session->generation();
    session->cancel();
    session->reset();
    session->markPending();  // a reset inside
    session->start(picture());
    // Four calls give four steps in total; the reset inside markPending must not add a fifth.
    EXPECT_EQ(session->generation(), before + 4);
    // The read starts on its own thread; waiting lets it reach the extractor before the fixture is
    // destroyed.
    ASSERT_TRUE(extractor->waitForCalls(1));
}
