#pragma once
// The result of every tone measurement, local or by a language model: a hostility score, a
// level, the findings behind it and how far it can be trusted. Plain immutable values.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tone {

/// One finding of a tone measurement.
struct ToneSignal {
    /// What was found. The order is fixed: the judge's answer schema lists the kinds in it.
    enum class Kind {
        profanity,
        insult,
        shouting,
        excessivePunctuation,
        secondPersonAccusation,
        absolute,
        passiveAggressive,
        negativeSentiment,
    };

    Kind kind = Kind::profanity;
    /// The finding's contribution to the score, from 0 to 1.
    double weight = 0;
    /// The text that triggered it; none for findings about the whole text.
    std::optional<std::string> evidence;

    bool operator==(const ToneSignal&) const = default;
};

/// Every kind, in declaration order.
inline constexpr std::array<ToneSignal::Kind, 8> allToneSignalKinds = {
    ToneSignal::Kind::profanity,
    ToneSignal::Kind::insult,
    ToneSignal::Kind::shouting,
    ToneSignal::Kind::excessivePunctuation,
    ToneSignal::Kind::secondPersonAccusation,
    ToneSignal::Kind::absolute,
    ToneSignal::Kind::passiveAggressive,
    ToneSignal::Kind::negativeSentiment,
};

std::string_view rawValue(ToneSignal::Kind kind);
/// The kind whose raw value is exactly `raw` (case-sensitive), or none.
std::optional<ToneSignal::Kind> toneSignalKindFromRawValue(std::string_view raw);

/// The result of one measurement.
struct ToneVerdict {
    enum class Level { calm, neutral, heated };
    enum class Confidence { high, low };

    /// Overall hostility, from 0 (calm) to 1.
    double score = 0;
    Level level = Level::calm;
    /// The findings, strongest first.
    std::vector<ToneSignal> signals;
    /// `high` when the verdict rests on the producer's normal evidence, `low` for a best effort.
    Confidence confidence = Confidence::high;

    bool operator==(const ToneVerdict&) const = default;

    /// Score 0, calm, no signals, high confidence.
    static const ToneVerdict& empty();
};

std::string_view rawValue(ToneVerdict::Level level);
std::optional<ToneVerdict::Level> toneVerdictLevelFromRawValue(std::string_view raw);
/// The level's face: U+1F642 calm, U+1F610 neutral, U+1F620 heated.
std::string_view emoji(ToneVerdict::Level level);

std::string_view rawValue(ToneVerdict::Confidence confidence);
std::optional<ToneVerdict::Confidence> toneVerdictConfidenceFromRawValue(std::string_view raw);

}  // namespace tone
