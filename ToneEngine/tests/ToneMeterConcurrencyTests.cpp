// Concurrency of the tone-meter pipeline; also run under ThreadSanitizer (scripts/tsan.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ToneEngine/FallbackToneAnalyzer.h"
#include "ToneMeterFakes.h"

namespace tone {
namespace {

const LanguageCode en("en");
const LanguageCode de("de");

using namespace tone::testing;
using Confidence = ToneVerdict::Confidence;

const ToneVerdict localCalm{0.0, ToneVerdict::Level::calm, {}, Confidence::high};

// Puts the text into the signal, so comparing verdicts also shows which text the judge was
// answering.
ToneVerdict judged(const std::string& text) {
    return ToneVerdict{0.6, ToneVerdict::Level::heated,
                       {{ToneSignal::Kind::insult, 0.6, text}}, Confidence::high};
}

// Member order matters: `analyzer` is built from `judge`, `local` and `settle`, so they come
// first. The function from `settle` holds a pointer back to it, so the gate must also outlive the
// analyzer. Being declared earlier, it is destroyed later.
struct Fixture {
    std::shared_ptr<FixedLocalAnalyzer> local = std::make_shared<FixedLocalAnalyzer>(localCalm);
    std::shared_ptr<ScriptedJudge> judge = std::make_shared<ScriptedJudge>(
        [](const std::string& text) -> Result<ToneVerdict, ToneJudgeError> { return judged(text); });
    std::shared_ptr<RecordingSink> log = std::make_shared<RecordingSink>();
    GatedSleep settle;
    // The floor is 4 characters and the cache holds 64 entries. The 0.25 delay costs no time here,
    // because the gated sleep ignores its duration.
    FallbackToneAnalyzer analyzer{judge,  local, [] { return true; }, 4, 64, settle.function(),
                                  0.25};

    Fixture() { Diagnostics::setSink(log); }
};

TEST(ToneMeterConcurrency, ABurstOf50CostsOneJudgeCallForTheNewestText) {
    Fixture f;
    std::vector<std::thread> threads;
    std::vector<ToneVerdict> results(50);
    for (int i = 0; i < 50; ++i) {
        // `i` is captured by value because the loop goes on changing it. Each thread writes its
        // own element of `results`, so no lock is needed before the joins.
        threads.emplace_back([&, i] {
            results[i] = f.analyzer.analyze("message number " + std::to_string(i), en);
        });
        // The count adds waiting and finished sleeps, so a sleep ended by a newer request still
        // counts. After the third request, two finished plus one waiting gives 3.
        f.settle.awaitStarted(i + 1);  // each request reaches the coordinator before the next
    }
    // By now each earlier request has been overtaken by its successor, so the open gate lets just
    // the newest one go on to the judge.
    f.settle.open();
    for (auto& t : threads) t.join();

    ASSERT_EQ(f.judge->calls().size(), 1u);
    EXPECT_EQ(f.judge->calls()[0].first, "message number 49");
    EXPECT_EQ(results[49], judged("message number 49"));
    for (int i = 0; i < 49; ++i) {
        // An overtaken request still returns a usable verdict: the local one, with its confidence
        // lowered.
        ToneVerdict expected = localCalm;
        expected.confidence = Confidence::low;
        EXPECT_EQ(results[i], expected) << i;
    }
    EXPECT_FALSE(f.analyzer.coordinator()->isRunning());
    EXPECT_EQ(f.analyzer.cache()->count(), 1u);
    int cancelledLines = 0;
    for (const auto& line : f.log->lines())
        if (line.message.ends_with("\xE2\x80\x94 cancelled")) ++cancelledLines;
    // 50 requests minus the one that won.
    EXPECT_EQ(cancelledLines, 49);
}

TEST(ToneMeterConcurrency, AJudgeOvertakenWhileWorkingIsCancelledAndItsAnswerIgnored) {
    Fixture f;
    f.settle.open();
    // Set before any thread starts, because the judge reads `holdText` without a lock.
    f.judge->holdText = "the first text";
    ToneVerdict first;
    std::thread older([&] { first = f.analyzer.analyze("the first text", en); });
    while (f.judge->calls().empty()) std::this_thread::yield();
    // The loop above has seen the first judge call, so this request overtakes a judge at work, not
    // a settling sleep. It also fires the stop token that frees the held judge; without that, the
    // join below would hang.
    ToneVerdict second = f.analyzer.analyze("the second text", en);
    older.join();

    EXPECT_EQ(first.confidence, Confidence::low);
    EXPECT_EQ(second, judged("the second text"));
    // Once released, the held judge still returns a successful answer, so a missing entry shows
    // that the pipeline dropped it.
    EXPECT_FALSE(f.analyzer.cache()->verdict({"the first text", en}));
    EXPECT_TRUE(f.analyzer.cache()->verdict({"the second text", en}));
}

TEST(ToneMeterConcurrency, ConcurrentRepeatsOfCachedTextsNeverCallTheJudge) {
    Fixture f;
    f.settle.open();
    // Fills the cache first, which accounts for the single judge call expected at the end.
    f.analyzer.analyze("a cached text", en);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // The padded text must find the entry stored for the trimmed one, in 8 x 50 = 400
            // lookups.
            for (int k = 0; k < 50; ++k)
                EXPECT_EQ(f.analyzer.analyze("  a cached text ", en), judged("a cached text"));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(f.judge->calls().size(), 1u);
}

TEST(ToneMeterConcurrency, RacingStoresKeepTheCacheWithinItsCapacity) {
    ToneVerdictCache cache(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The factor 1000 keeps the threads' keys apart: thread 2 uses 2000 to 2199.
                ToneVerdictCache::Key key{"text " + std::to_string(t * 1000 + i), en};
                cache.store(judged(key.text), key);
                auto hit = cache.verdict(key);  // may already be evicted by other threads
                if (hit) {
                    EXPECT_EQ(*hit, judged(key.text));
                }
                // All threads also compete for this one key, which mixes overwrites with the
                // inserts.
                cache.store(judged("shared"), {"shared", de});
            }
        });
    for (auto& t : threads) t.join();
    // Exactly 8, since 1600 distinct keys plus the shared one far exceed the capacity.
    EXPECT_EQ(cache.count(), 8u);
}

TEST(ToneMeterConcurrency, RacingRequestsLeaveTheCoordinatorIdleWithOneWinnerAtLeast) {
    ToneRequestCoordinator coordinator;
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                auto outcome = coordinator.run([](std::stop_token stop) -> ToneRequestCoordinator::Outcome {
                    std::this_thread::yield();
                    // Yielding first gives other threads a chance to overtake this run before it
                    // looks at its token.
                    if (stop.stop_requested()) return Failure{ToneJudgeError::cancelled()};
                    return judged("x");
                });
                if (outcome) {
                    ++answered;
                } else {
                    EXPECT_EQ(outcome.error(), ToneJudgeError::cancelled());
                }
            }
        });
    for (auto& t : threads) t.join();
    // Each run advances the generation once, overtaken or not: 8 x 100 = 800.
    EXPECT_EQ(coordinator.generation(), 800);
    EXPECT_FALSE(coordinator.isRunning());
    // The last run to start has no successor to cancel it, so at least one must succeed. How many
    // more do depends on scheduling.
    EXPECT_GE(answered.load(), 1);
}

}  // namespace
}  // namespace tone
