#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include "TermIndex.h"
#include "TextScan.h"
#include "ToneCore/Text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tone {
namespace {

using Kind = ToneSignal::Kind;

// The text size up to which a thread keeps its word list's room between analyses.
constexpr std::size_t keptWordsCapacity = 1 << 16;

double weightOf(Kind kind) {
    using W = LexiconToneAnalyzer::Weights;
    switch (kind) {
        case Kind::profanity: return W::profanity;
        case Kind::insult: return W::insult;
        case Kind::shouting: return W::shouting;
        case Kind::excessivePunctuation: return W::excessivePunctuation;
        case Kind::secondPersonAccusation: return W::secondPersonAccusation;
        case Kind::absolute: return W::absolute;
        case Kind::passiveAggressive: return W::passiveAggressive;
        case Kind::negativeSentiment: return W::negativeSentiment;
    }
    return 0;
}

// One signal per kind: the first of the strongest; weights of 0 or below are dropped.
std::vector<ToneSignal> keepStrongestPerKind(std::vector<ToneSignal> collected) {
    std::array<std::optional<std::size_t>, allToneSignalKinds.size()> kept;
    std::vector<ToneSignal> out;
    out.reserve(std::min(collected.size(), allToneSignalKinds.size()));
    for (auto& signal : collected) {
        auto& slot = kept[std::size_t(signal.kind)];
        const double bar = slot ? out[*slot].weight : 0.0;
        if (!(signal.weight > bar)) continue;
        if (slot)
            out[*slot] = std::move(signal);
        else {
            slot = out.size();
            out.push_back(std::move(signal));
        }
    }
    return out;
}

// Keeps one signal per kind, strongest first, and scores their sum capped at 1.
ToneVerdict verdictOf(std::vector<ToneSignal> collected, ToneVerdict::Confidence confidence) {
    ToneVerdict verdict;
    verdict.signals = keepStrongestPerKind(std::move(collected));
    // Strongest first, equals in their order: an insertion sort, as there are a few signals at
    // most, and std::stable_sort would allocate a buffer for them on every message.
    auto& signals = verdict.signals;
    for (std::size_t i = 1; i < signals.size(); ++i)
        for (std::size_t j = i; j > 0 && signals[j].weight > signals[j - 1].weight; --j)
            std::swap(signals[j], signals[j - 1]);
    double sum = 0;
    for (const auto& signal : verdict.signals) sum += signal.weight;
    verdict.score = std::min(sum, 1.0);
    verdict.level = LexiconToneAnalyzer::level(verdict.score);
    verdict.confidence = confidence;
    return verdict;
}

// The shouting signal of a text with these letters: eight at least, seven of ten upper-case.
std::optional<ToneSignal> shoutingOf(analysis::LetterCount count) {
    using A = LexiconToneAnalyzer;
    if (count.letters < A::shoutingMinimumLetters) return std::nullopt;
    if (double(count.upper) / double(count.letters) < A::shoutingShare) return std::nullopt;
    return ToneSignal{Kind::shouting, A::Weights::shouting, std::nullopt};
}

}  // namespace

LexiconToneAnalyzer::LexiconToneAnalyzer()
    : LexiconToneAnalyzer(LexiconFolderSource::bundled(), ValenceSentimentScorer::bundled()) {}

LexiconToneAnalyzer::LexiconToneAnalyzer(std::shared_ptr<const LexiconSource> lexicons,
                                         std::shared_ptr<const SentimentScoring> sentiment)
    : lexicons_(std::move(lexicons)), sentiment_(std::move(sentiment)) {}

ToneVerdict LexiconToneAnalyzer::analyze(std::string_view text,
                                         const std::optional<LanguageCode>& language) const {
    return analyze(text, language ? std::string_view(language->rawValue()) : std::string_view());
}

ToneVerdict LexiconToneAnalyzer::analyze(std::string_view text, std::string_view language) const {
    std::string storage;
    const std::string_view trimmed = analysis::trimmed(text, storage);  // replaces invalid UTF-8
    if (trimmed.empty()) return ToneVerdict::empty();
    // Kept per thread, so that a text's words take no new memory; one that grew large for a long
    // text is given back.
    thread_local analysis::TokenList words;
    analysis::LetterCount letters;
    analysis::tokenize(trimmed, words, &letters);
    struct Release {
        analysis::TokenList& words;
        ~Release() {
            if (words.text.capacity() > keptWordsCapacity) words = analysis::TokenList();
        }
    } release{words};
    const auto own = language.empty() ? nullptr : lexicons_->own(language);
    const auto index = own ? own : lexicons_->fallback();

    std::vector<ToneSignal> collected;
    collected.reserve(allToneSignalKinds.size() + 3);  // the matches' kinds and three more
    if (index)
        for (auto& match : index->firstMatches(words))
            collected.push_back({match.kind, weightOf(match.kind), std::move(match.evidence)});
    for (auto signal : {shoutingOf(letters), punctuationSignal(trimmed),
                        sentimentSignal(trimmed, words, language)})
        if (signal) collected.push_back(std::move(*signal));
    return verdictOf(std::move(collected),
                     own ? ToneVerdict::Confidence::high : ToneVerdict::Confidence::low);
}

std::optional<ToneSignal> LexiconToneAnalyzer::shoutingSignal(std::string_view text) {
    return shoutingOf(analysis::countLetters(text));
}

std::optional<ToneSignal> LexiconToneAnalyzer::punctuationSignal(std::string_view text) {
    for (std::string_view run : {"!!", "??", "?!"})
        if (text.find(run) != std::string_view::npos)
            return ToneSignal{Kind::excessivePunctuation, Weights::excessivePunctuation,
                              std::nullopt};
    return std::nullopt;
}

std::optional<ToneSignal> LexiconToneAnalyzer::sentimentSignal(std::string_view text,
                                                               const analysis::TokenList& words,
                                                               std::string_view language) const {
    if (!sentiment_) return std::nullopt;
    const auto score = sentiment_->firstParagraphScore(text, words, language);
    if (!score || !std::isfinite(*score) || *score > negativeSentimentBound) return std::nullopt;
    return ToneSignal{Kind::negativeSentiment,
                      std::min(std::abs(*score), 1.0) * Weights::negativeSentiment, std::nullopt};
}

ToneVerdict::Level LexiconToneAnalyzer::level(double score) {
    if (score >= Thresholds::heated) return ToneVerdict::Level::heated;
    if (score >= Thresholds::neutral) return ToneVerdict::Level::neutral;
    return ToneVerdict::Level::calm;
}

}  // namespace tone
