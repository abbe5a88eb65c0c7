#pragma once
// The offline tone meter: scores a text for hostility from the lexicon of its language, the
// share of capital letters, runs of "!" and "?", and the mood of its first paragraph.
// Stateless apart from the shared, read-only lexicon and sentiment sources; any number of
// worker threads may call one instance at once.

#include "ToneAnalysis/LexiconSource.h"
#include "ToneAnalysis/Sentiment.h"
#include "ToneAnalysis/ToneAnalyzing.h"

#include <memory>
#include <optional>
#include <string_view>

namespace tone {

class LexiconToneAnalyzer final : public ToneAnalyzing {
public:
    /// The weight of a signal by kind.
    struct Weights {
        static constexpr double profanity = 0.3;
        static constexpr double insult = 0.35;
        static constexpr double shouting = 0.25;
        static constexpr double excessivePunctuation = 0.15;
        static constexpr double secondPersonAccusation = 0.5;
        static constexpr double absolute = 0.1;
        static constexpr double passiveAggressive = 0.2;
        /// A multiplier: the sentiment signal weighs min(|score|, 1) × 0.25.
        static constexpr double negativeSentiment = 0.25;
    };

    /// The lower bounds of the levels.
    struct Thresholds {
        static constexpr double neutral = 0.25;
        static constexpr double heated = 0.55;
    };

    /// Fewer letters than this never count as shouting.
    static constexpr std::size_t shoutingMinimumLetters = 8;
    /// The share of upper-case letters from which a text shouts.
    static constexpr double shoutingShare = 0.7;
    /// A first-paragraph score at or below this is negative sentiment.
    static constexpr double negativeSentimentBound = -0.4;

    /// The analysis bundle's lexicons and valence lists.
    LexiconToneAnalyzer();
    LexiconToneAnalyzer(std::shared_ptr<const LexiconSource> lexicons,
                        std::shared_ptr<const SentimentScoring> sentiment);

    ToneVerdict analyze(std::string_view text,
                        const std::optional<LanguageCode>& language) const override;

    /// The same, with the language as a plain code (empty: unknown).
    ToneVerdict analyze(std::string_view text, std::string_view language) const;

    static std::optional<ToneSignal> shoutingSignal(std::string_view text);
    static std::optional<ToneSignal> punctuationSignal(std::string_view text);
    std::optional<ToneSignal> sentimentSignal(std::string_view text,
                                              const analysis::TokenList& words,
                                              std::string_view language) const;

    /// The level of a score: heated from 0.55, neutral from 0.25, calm below.
    static ToneVerdict::Level level(double score);

private:
    std::shared_ptr<const LexiconSource> lexicons_;
    std::shared_ptr<const SentimentScoring> sentiment_;
};

}  // namespace tone
