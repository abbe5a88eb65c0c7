/*
 * Pins down the verdict as a plain value: what equality covers, and how enum values map to text
 * and back. The verdicts are built by hand and no analyzer runs, so a failure here points at the
 * types and not at the word lists. Parsing is strict, giving nullopt for the unknown spellings
 * tried here.
 */
#include "ToneAnalysis/ToneVerdict.h"

#include <gtest/gtest.h>

using namespace tone;
using Kind = ToneSignal::Kind;

TEST(ToneVerdict, EmptyIsCalmHighAndDiffersFromLow) {
    const ToneVerdict built{0.0, ToneVerdict::Level::calm, {}, ToneVerdict::Confidence::high};
    EXPECT_EQ(ToneVerdict::empty(), built);
    ToneVerdict low = built;
    low.confidence = ToneVerdict::Confidence::low;
    EXPECT_NE(ToneVerdict::empty(), low);
}

// Signals compare as a sequence, so the same two in another order make a different verdict.
// Missing evidence also differs from evidence that is an empty string.
TEST(ToneVerdict, SignalOrderAndEvidenceTakePartInEquality) {
    const ToneSignal a{Kind::insult, 0.35, "idiot"}, b{Kind::shouting, 0.25, std::nullopt};
    const ToneVerdict ab{0.6, ToneVerdict::Level::heated, {a, b}, ToneVerdict::Confidence::high};
    const ToneVerdict ba{0.6, ToneVerdict::Level::heated, {b, a}, ToneVerdict::Confidence::high};
    EXPECT_NE(ab, ba);
    EXPECT_NE((ToneSignal{Kind::shouting, 0.25, std::nullopt}), (ToneSignal{Kind::shouting, 0.25, ""}));
}

TEST(ToneVerdict, KindsKeepTheirOrderAndRawValues) {
    const char* expected[] = {"profanity", "insult", "shouting", "excessivePunctuation",
                              "secondPersonAccusation", "absolute", "passiveAggressive",
                              "negativeSentiment"};
    // Must stop the test on a mismatch, because the loop indexes the eight expected names by the
    // size of the other list.
    ASSERT_EQ(allToneSignalKinds.size(), 8u);
    for (std::size_t i = 0; i < allToneSignalKinds.size(); ++i) {
        EXPECT_EQ(rawValue(allToneSignalKinds[i]), expected[i]);
        EXPECT_EQ(toneSignalKindFromRawValue(expected[i]), allToneSignalKinds[i]);
    }
    EXPECT_EQ(toneSignalKindFromRawValue("SecondPersonAccusation"), std::nullopt);
    EXPECT_EQ(toneSignalKindFromRawValue(""), std::nullopt);
}

TEST(ToneVerdict, LevelsAndConfidencesReadOnlyTheirExactRawValues) {
    EXPECT_EQ(toneVerdictLevelFromRawValue("heated"), ToneVerdict::Level::heated);
    EXPECT_EQ(toneVerdictLevelFromRawValue("Heated"), std::nullopt);
    EXPECT_EQ(toneVerdictConfidenceFromRawValue("high"), ToneVerdict::Confidence::high);
    EXPECT_EQ(toneVerdictConfidenceFromRawValue("low"), ToneVerdict::Confidence::low);
    // Input is neither trimmed nor case-folded: " low" and "High" are refused.
    for (const char* other : {"", "High", "medium", " low"})
        EXPECT_EQ(toneVerdictConfidenceFromRawValue(other), std::nullopt) << other;
    EXPECT_EQ(emoji(ToneVerdict::Level::calm), "\U0001F642");
    EXPECT_EQ(emoji(ToneVerdict::Level::neutral), "\U0001F610");
    EXPECT_EQ(emoji(ToneVerdict::Level::heated), "\U0001F620");
}
