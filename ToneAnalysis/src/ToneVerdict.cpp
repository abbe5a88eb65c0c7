#include "ToneAnalysis/ToneVerdict.h"

namespace tone {
namespace {

template <class E, std::size_t N>
std::optional<E> fromRaw(const std::array<E, N>& all, std::string_view raw) {
    for (E value : all)
        if (rawValue(value) == raw) return value;
    return std::nullopt;
}

constexpr std::array levels = {ToneVerdict::Level::calm, ToneVerdict::Level::neutral,
                               ToneVerdict::Level::heated};
constexpr std::array confidences = {ToneVerdict::Confidence::high, ToneVerdict::Confidence::low};

}  // namespace

std::string_view rawValue(ToneSignal::Kind kind) {
    switch (kind) {
        case ToneSignal::Kind::profanity: return "profanity";
        case ToneSignal::Kind::insult: return "insult";
        case ToneSignal::Kind::shouting: return "shouting";
        case ToneSignal::Kind::excessivePunctuation: return "excessivePunctuation";
        case ToneSignal::Kind::secondPersonAccusation: return "secondPersonAccusation";
        case ToneSignal::Kind::absolute: return "absolute";
        case ToneSignal::Kind::passiveAggressive: return "passiveAggressive";
        case ToneSignal::Kind::negativeSentiment: return "negativeSentiment";
    }
    return {};
}

std::optional<ToneSignal::Kind> toneSignalKindFromRawValue(std::string_view raw) {
    return fromRaw(allToneSignalKinds, raw);
}

const ToneVerdict& ToneVerdict::empty() {
    static const ToneVerdict verdict{0.0, Level::calm, {}, Confidence::high};
    return verdict;
}

std::string_view rawValue(ToneVerdict::Level level) {
    switch (level) {
        case ToneVerdict::Level::calm: return "calm";
        case ToneVerdict::Level::neutral: return "neutral";
        case ToneVerdict::Level::heated: return "heated";
    }
    return {};
}

std::optional<ToneVerdict::Level> toneVerdictLevelFromRawValue(std::string_view raw) {
    return fromRaw(levels, raw);
}

std::string_view emoji(ToneVerdict::Level level) {
    switch (level) {
        case ToneVerdict::Level::calm: return "\U0001F642";
        case ToneVerdict::Level::neutral: return "\U0001F610";
        case ToneVerdict::Level::heated: return "\U0001F620";
    }
    return {};
}

std::string_view rawValue(ToneVerdict::Confidence confidence) {
    switch (confidence) {
        case ToneVerdict::Confidence::high: return "high";
        case ToneVerdict::Confidence::low: return "low";
    }
    return {};
}

std::optional<ToneVerdict::Confidence> toneVerdictConfidenceFromRawValue(std::string_view raw) {
    return fromRaw(confidences, raw);
}

}  // namespace tone
