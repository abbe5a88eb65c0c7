/*
 * Converts the signal and verdict enumerations to text and back. `of` indexes a constexpr table by
 * the case's number and `find` searches the same table from the front, so a name written out reads
 * back as the same case. Emoji are looked up in one direction only. The tables' order must follow
 * the enumerators, since nothing but position links a name to its case.
 */
#include "ToneAnalysis/ToneVerdict.h"

namespace tone {
namespace {

// The raw values of an enumeration, indexed by its cases in declaration order.
template <class E, std::size_t N>
struct RawNames {
    std::array<std::string_view, N> names;

    std::string_view of(E value) const {
        const auto index = static_cast<std::size_t>(value);
        // A number cast to a case outside the table, such as 7 for a level, gives an empty view
        // instead of reading past the array.
        return index < N ? names[index] : std::string_view();
    }
    std::optional<E> find(std::string_view raw) const {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == raw) return static_cast<E>(i);
        return std::nullopt;
    }
};

// A kind added to `allToneSignalKinds` without a name here still compiles and gets an empty name.
constexpr RawNames<ToneSignal::Kind, allToneSignalKinds.size()> kindNames{{
    "profanity", "insult", "shouting", "excessivePunctuation", "secondPersonAccusation",
    "absolute", "passiveAggressive", "negativeSentiment"}};
constexpr RawNames<ToneVerdict::Level, 3> levelNames{{"calm", "neutral", "heated"}};
constexpr RawNames<ToneVerdict::Level, 3> levelEmoji{{"\U0001F642", "\U0001F610", "\U0001F620"}};
constexpr RawNames<ToneVerdict::Confidence, 2> confidenceNames{{"high", "low"}};

}  // namespace

std::string_view rawValue(ToneSignal::Kind kind) { return kindNames.of(kind); }

std::optional<ToneSignal::Kind> toneSignalKindFromRawValue(std::string_view raw) {
    return kindNames.find(raw);
}

const ToneVerdict& ToneVerdict::empty() {
    // Built once, on the first call, and shared by later callers.
    static const ToneVerdict verdict{0.0, Level::calm, {}, Confidence::high};
    return verdict;
}

std::string_view rawValue(ToneVerdict::Level level) { return levelNames.of(level); }

std::optional<ToneVerdict::Level> toneVerdictLevelFromRawValue(std::string_view raw) {
    return levelNames.find(raw);
}

std::string_view emoji(ToneVerdict::Level level) { return levelEmoji.of(level); }

std::string_view rawValue(ToneVerdict::Confidence confidence) {
    return confidenceNames.of(confidence);
}

std::optional<ToneVerdict::Confidence> toneVerdictConfidenceFromRawValue(std::string_view raw) {
    return confidenceNames.find(raw);
}

}  // namespace tone
