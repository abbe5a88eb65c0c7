/*
 * Measures the tone of a text with a remote judge and falls back to a local analyzer. analyze()
 * goes local when the judge is disabled or the text is too short, then tries the cache, and only
 * then lets judged() send the request through the coordinator. Only verdicts from the judge are
 * cached.
 */
#include "ToneEngine/FallbackToneAnalyzer.h"

#include <exception>

#include "ToneCore/Diagnostics.h"
#include "ToneCore/Text.h"

namespace tone {

FallbackToneAnalyzer::FallbackToneAnalyzer(std::shared_ptr<ToneJudgeAnalyzing> llm,
                                           std::shared_ptr<ToneAnalyzing> local,
                                           std::function<bool()> isEnabled, int minimumCharacters,
                                           int cacheCapacity, SleepFunction sleep,
                                           double settleDelay)
    : llm_(std::move(llm)),
      local_(std::move(local)),
      isEnabled_(std::move(isEnabled)),
      minimumCharacters_(minimumCharacters),
      settleDelay_(settleDelay),
      sleep_(std::move(sleep)),
      cache_(std::make_shared<ToneVerdictCache>(cacheCapacity)),
      coordinator_(std::make_shared<ToneRequestCoordinator>()) {}

ToneVerdict FallbackToneAnalyzer::analyze(std::string_view text,
                                          const std::optional<LanguageCode>& language) const {
    if (!isEnabled_()) {
        Diagnostics::engine.info(engineLog::localModeOff);
        // This verdict keeps its own confidence: with the judge turned off, the local analyzer is
        // the chosen method and not a substitute.
        return local_->analyze(text, language);
    }
    // The trimmed text is what gets counted, cached and judged, so surrounding white space changes
    // none of these. The local analyzer still receives the text as given.
    std::string trimmedText = text::trimmed(text);
    auto characters = static_cast<long long>(text::graphemeCount(trimmedText));
    if (characters < minimumCharacters_) {
        Diagnostics::engine.info(engineLog::localTooShort(characters, minimumCharacters_));
        return localAtLowConfidence(text, language);
    }
    // The language is part of the key, so the same text under another language is judged anew.
    ToneVerdictCache::Key key{trimmedText, language};
    if (auto cached = cache_->verdict(key)) {
        Diagnostics::engine.info(engineLog::cacheHit(rawValue(cached->level)));
        return *cached;
    }
    return judged(text, key, language);
}

// Steps past the cache: the coordinator runs the settle delay and the judge; a verdict is
// logged and cached, any failure (superseded requests included) gives the local verdict.
ToneVerdict FallbackToneAnalyzer::judged(std::string_view text, const ToneVerdictCache::Key& key,
                                         const std::optional<LanguageCode>& language) const {
    Diagnostics::engine.info(engineLog::askingCloudJudge);
    auto outcome = coordinator_->run(
        [&](std::stop_token stop) { return settleThenJudge(key.text, language, stop); });
    // A failure is not cached, so the next request for the same text can reach the judge again.
    if (!outcome) {
        Diagnostics::engine.error(engineLog::cloudFailed(outcome.error().description()));
        return localAtLowConfidence(text, language);
    }
    const ToneVerdict& verdict = outcome.value();
    Diagnostics::engine.info(engineLog::cloudAnswered(
        rawValue(verdict.level), verdict.score, static_cast<long long>(verdict.signals.size())));
    cache_->store(verdict, key);
    return verdict;
}

ToneVerdict FallbackToneAnalyzer::localAtLowConfidence(
    std::string_view text, const std::optional<LanguageCode>& language) const {
    ToneVerdict verdict = local_->analyze(text, language);
    verdict.confidence = ToneVerdict::Confidence::low;
    return verdict;
}

ToneRequestCoordinator::Outcome FallbackToneAnalyzer::settleThenJudge(
    const std::string& trimmedText, const std::optional<LanguageCode>& language,
    std::stop_token stop) const {
    // The stop is checked after the delay, so a request superseded while settling never reaches
    // the judge.
    sleep_(settleDelay_, stop);
    if (stop.stop_requested()) return Failure{ToneJudgeError::cancelled()};
    // A tone measurement never fails outward: a judge that throws (a broken settings read,
    // an allocation failure) is one more failure that gives the local verdict.
    try {
        auto outcome = llm_->judge(trimmedText, language, stop);
        // An answer that arrives after the stop is dropped here, which also keeps judged() from
        // caching it.
        if (stop.stop_requested()) return Failure{ToneJudgeError::cancelled()};
        return outcome;
    } catch (const std::exception& error) {
        return Failure{ToneJudgeError::passedOn(error.what())};
    }
}

}  // namespace tone
