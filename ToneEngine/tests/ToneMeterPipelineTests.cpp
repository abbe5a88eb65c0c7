/*
 * Drives the tone analyzer from a single thread through each way a verdict can be reached:
 * switched off, below the length floor, from the cache, from the judge, and back to the local
 * analyzer when the judge fails. The local and judge fakes return different verdicts, so comparing
 * the result tells which of them answered, and the recorded log lines confirm the path. Each
 * `Pipeline` builds its own fakes, cache and sink, so counts start from zero. The mode routing and
 * the cache's eviction order are tested directly, without a pipeline.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "ToneEngine/FallbackToneAnalyzer.h"
#include "ToneEngine/ToneDetectionMode.h"
#include "ToneMeterFakes.h"

namespace tone {
namespace {

const LanguageCode en("en");
const LanguageCode de("de");

using namespace tone::testing;
using Level = ToneVerdict::Level;
using Confidence = ToneVerdict::Confidence;

// Both sample verdicts have high confidence, so a low one in a result must have been set by the
// pipeline.
const ToneVerdict localHeated{0.8, Level::heated, {{ToneSignal::Kind::insult, 0.8, "idiot"}},
                              Confidence::high};
const ToneVerdict judgeNeutral{0.3, Level::neutral,
                               {{ToneSignal::Kind::passiveAggressive, 0.3, std::nullopt}},
                               Confidence::high};

// Takes a copy, so the shared constants stay unchanged.
ToneVerdict atLowConfidence(ToneVerdict verdict) {
    verdict.confidence = Confidence::low;
    return verdict;
}

// Returns at once, so the default settle delay passed below adds no waiting.
void noSleep(double, std::stop_token) {}

struct Pipeline {
    std::shared_ptr<FixedLocalAnalyzer> local = std::make_shared<FixedLocalAnalyzer>(localHeated);
    std::shared_ptr<ScriptedJudge> judge;
    // Shared with the analyzer's callback, so a test can flip the switch after construction and
    // the next request sees it.
    std::shared_ptr<std::atomic<bool>> enabled = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<RecordingSink> log = std::make_shared<RecordingSink>();
    FallbackToneAnalyzer analyzer;

    explicit Pipeline(ScriptedJudge::Answer answer, SleepFunction sleep = noSleep,
                      int capacity = FallbackToneAnalyzer::defaultCacheCapacity)
        : judge(std::make_shared<ScriptedJudge>(std::move(answer))),
          analyzer(judge, local, [e = enabled] { return e->load(); },
                   FallbackToneAnalyzer::defaultMinimumCharacters, capacity, std::move(sleep),
                   FallbackToneAnalyzer::defaultSettleDelay) {
        Diagnostics::setSink(log);
    }

    // Also checks the category of each line, so a test that compares messages covers both.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : log->lines()) {
            EXPECT_EQ(line.category, "engine");
            out.push_back(line.message);
        }
        return out;
    }
};

ScriptedJudge::Answer answers(ToneVerdict verdict) {
    // Captures the verdict by value, because the judge keeps this function after `answers` has
    // returned.
    return [verdict](const std::string&) -> Result<ToneVerdict, ToneJudgeError> { return verdict; };
}

ScriptedJudge::Answer failsWith(ToneJudgeError error) {
    return [error](const std::string&) -> Result<ToneVerdict, ToneJudgeError> {
        return Failure{error};
    };
}

TEST(ToneDetectionRoutingTests, OnlyCloudModeWithAnAPIOrAgentUsesTheJudge) {
    for (ModelSource source : allModelSources) {
        EXPECT_FALSE(ToneDetectionRouting::usesLLM(source, ToneDetectionMode::local));
        // In cloud mode the expected value is false for the on-device source alone.
        EXPECT_EQ(ToneDetectionRouting::usesLLM(source, ToneDetectionMode::cloud),
                  source != ModelSource::onDevice);
    }
    EXPECT_EQ(toneDetectionModeFromJson(nlohmann::json("cloud")).value(), ToneDetectionMode::cloud);
    // Mode names are case-sensitive, and a value that is not a string gives an error result.
    EXPECT_FALSE(toneDetectionModeFromJson(nlohmann::json("Cloud")).ok());
    EXPECT_FALSE(toneDetectionModeFromJson(nlohmann::json(1)).ok());
    EXPECT_EQ(toJson(ToneDetectionMode::local), nlohmann::json("local"));
}

TEST(ToneMeterPipeline, DisabledGivesTheLocalVerdictUnchangedAndNeverAsksTheJudge) {
    Pipeline p(answers(judgeNeutral));
    *p.enabled = false;
    // High confidence is kept because the local analyzer is the chosen source here, not a
    // fallback.
    EXPECT_EQ(p.analyzer.analyze("  you are an IDIOT!!!  ", en), localHeated);
    EXPECT_TRUE(p.judge->calls().empty());
    // The local analyzer gets the text untrimmed, with its spaces and capitals.
    EXPECT_EQ(p.local->texts(), std::vector<std::string>{"  you are an IDIOT!!!  "});
    EXPECT_EQ(p.messages(), std::vector<std::string>{"detection: local (LLM mode off)"});
}

TEST(ToneMeterPipeline, TextsBelowTheFloorStayLocalAtLowConfidence) {
    Pipeline p(answers(judgeNeutral));
    // Trimming leaves "abc", 3 characters against a floor of 4. The trimmed form is only for
    // counting: the local analyzer still receives the original.
    EXPECT_EQ(p.analyzer.analyze("  abc \n", en), atLowConfidence(localHeated));
    EXPECT_TRUE(p.judge->calls().empty());
    EXPECT_EQ(p.local->texts(), std::vector<std::string>{"  abc \n"});
    EXPECT_EQ(p.messages(),
              std::vector<std::string>{"detection: local (3 chars, floor is 4)"});

    // Exactly 4 characters after trimming meets the floor, and the judge, unlike the local
    // analyzer, is given the trimmed text.
    EXPECT_EQ(p.analyzer.analyze(" abcd ", en), judgeNeutral);
    ASSERT_EQ(p.judge->calls().size(), 1u);
    EXPECT_EQ(p.judge->calls()[0].first, "abcd");
}

TEST(ToneMeterPipeline, TheFloorCountsUserPerceivedCharacters) {
    // Three characters in many bytes and code points (a toned emoji, "e" + combining acute)
    // stay local; four Cyrillic letters (eight bytes) reach the judge.
    for (const char* shortText : {" \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\xF0\x9F\x91\x8D"
                                  "\xF0\x9F\x8F\xBD\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ",
                                  "e\xCC\x81" "e\xCC\x81" "e\xCC\x81\n"}) {
        Pipeline p(answers(judgeNeutral));
        // Counting bytes would give 24 for the emoji text and 9 for the accented one, and counting
        // code points 6 for both. Each of those would pass the floor of 4 and wrongly reach the
        // judge.
        EXPECT_EQ(p.analyzer.analyze(shortText, en), atLowConfidence(localHeated));
        EXPECT_TRUE(p.judge->calls().empty());
        EXPECT_EQ(p.messages(), std::vector<std::string>{"detection: local (3 chars, floor is 4)"});
    }
    Pipeline p(answers(judgeNeutral));
    EXPECT_EQ(p.analyzer.analyze("\xD1\x8F\xD0\xB1\xD0\xBB\xD0\xBE", en), judgeNeutral);
    EXPECT_EQ(p.judge->calls().size(), 1u);
}

TEST(ToneMeterPipeline, CacheAnswersRepeatedTextsPerLanguage) {
    Pipeline p(answers(judgeNeutral));
    EXPECT_EQ(p.analyzer.analyze("why would you do that", en), judgeNeutral);
    // Differs from the first request only in outer whitespace, so it shares the cache key.
    EXPECT_EQ(p.analyzer.analyze("\n why would you do that  ", en), judgeNeutral);
    EXPECT_EQ(p.judge->calls().size(), 1u);
    p.analyzer.analyze("why would you do that", de);
    // No language is a key of its own, apart from "en" and "de", which makes three judge calls for
    // four requests.
    p.analyzer.analyze("why would you do that", std::nullopt);
    EXPECT_EQ(p.judge->calls().size(), 3u);
    EXPECT_EQ(p.messages(), (std::vector<std::string>{
                                "detection: asking the cloud judge",
                                "detection: cloud answered level neutral score 0.300000 signals 1",
                                "detection: cache hit, level neutral",
                                "detection: asking the cloud judge",
                                "detection: cloud answered level neutral score 0.300000 signals 1",
                                "detection: asking the cloud judge",
                                "detection: cloud answered level neutral score 0.300000 signals 1",
                            }));
    // Log lines may give level, score and signal count, but must not contain the user's text.
    for (const auto& line : p.log->lines())
        EXPECT_EQ(line.message.find("why would"), std::string::npos);
}

TEST(ToneMeterPipeline, AFailingJudgeGivesTheLocalVerdictAtLowConfidenceAndIsNotCached) {
    Pipeline p(failsWith(ToneJudgeError::missingAPIKey()));
    EXPECT_EQ(p.analyzer.analyze("you never listen", en), atLowConfidence(localHeated));
    EXPECT_EQ(p.analyzer.analyze("you never listen", en), atLowConfidence(localHeated));
    // The second identical request asks the judge again, so a passing failure does not stick to a
    // text.
    EXPECT_EQ(p.judge->calls().size(), 2u);
    auto lines = p.log->lines();
    // Two lines per attempt, the question and the failure, which puts the first failure at index
    // 1.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].level, LogLevel::error);
    EXPECT_EQ(lines[1].message,
              "detection: cloud failed, falling back to local \xE2\x80\x94 missingAPIKey");
    EXPECT_EQ(p.analyzer.cache()->count(), 0u);
}

TEST(ToneMeterPipeline, AJudgeThatThrowsGivesTheLocalVerdictAtLowConfidence) {
    Pipeline p([](const std::string&) -> Result<ToneVerdict, ToneJudgeError> {
        throw std::runtime_error("settings unreadable");
    });
    // The exception must not leave `analyze`; it ends in the same fallback as an error result.
    EXPECT_EQ(p.analyzer.analyze("you never listen", en), atLowConfidence(localHeated));
    EXPECT_EQ(p.analyzer.cache()->count(), 0u);
}

TEST(ToneMeterPipeline, CacheEvictsFirstStoredKeysEvenWhenJustRead) {
    ToneVerdictCache cache(64);
    auto key = [](int i) { return ToneVerdictCache::Key{"text " + std::to_string(i), en}; };
    for (int i = 0; i < 64; ++i) cache.store(judgeNeutral, key(i));
    // Reading key 0 must not renew it: eviction follows the order of first storing, not of use.
    ASSERT_TRUE(cache.verdict(key(0)));
    // Overwriting an existing key replaces its verdict without using another slot, so the count
    // stays 64 and nothing is evicted.
    cache.store(localHeated, key(3));
    // The 65th distinct key pushes out key 0, the oldest.
    cache.store(judgeNeutral, key(64));
    EXPECT_FALSE(cache.verdict(key(0)));
    EXPECT_EQ(cache.verdict(key(3)), localHeated);
    EXPECT_EQ(cache.count(), 64u);

    // Capacities below 1 behave as 1: "a" is kept until "b" replaces it.
    for (int capacity : {0, -3}) {
        SCOPED_TRACE(capacity);
        ToneVerdictCache tiny(capacity);
        tiny.store(judgeNeutral, {"a", std::nullopt});
        EXPECT_TRUE(tiny.verdict({"a", std::nullopt}));
        tiny.store(judgeNeutral, {"b", std::nullopt});
        EXPECT_FALSE(tiny.verdict({"a", std::nullopt}));
        EXPECT_TRUE(tiny.verdict({"b", std::nullopt}));
        EXPECT_FALSE(tiny.verdict({"b", en}));
    }
}

}  // namespace
}  // namespace tone
