#pragma once
// The tone meter: the one analyzer the lion and the studio call. It answers with the local
// lexicon analyzer unless a language model may judge the text; judge requests wait a settle
// delay, go through a verdict cache and a coordinator in which the newest request wins, and
// any failure of the judge gives the local verdict with low confidence. Never fails; never
// logs the text.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ToneAnalysis/ToneAnalyzing.h"
#include "ToneCore/Sleep.h"
#include "ToneEngine/ToneJudge.h"
#include "ToneEngine/ToneRequestCoordinator.h"
#include "ToneEngine/ToneVerdictCache.h"

namespace tone {

class FallbackToneAnalyzer final : public ToneAnalyzing {
public:
    /// The least number of characters of the trimmed text for which the judge is asked.
    static constexpr int defaultMinimumCharacters = 4;
    static constexpr int defaultCacheCapacity = 64;
    static constexpr double defaultSettleDelay = 0.25;

    /// `isEnabled` is asked at the start of every request and may be called from any thread.
    FallbackToneAnalyzer(std::shared_ptr<ToneJudgeAnalyzing> llm,
                         std::shared_ptr<ToneAnalyzing> local, std::function<bool()> isEnabled,
                         int minimumCharacters, int cacheCapacity, SleepFunction sleep,
                         double settleDelay);

    ToneVerdict analyze(std::string_view text,
                        const std::optional<LanguageCode>& language) const override;

    const std::shared_ptr<ToneVerdictCache>& cache() const { return cache_; }
    const std::shared_ptr<ToneRequestCoordinator>& coordinator() const { return coordinator_; }

private:
    ToneVerdict localAtLowConfidence(std::string_view text,
                                     const std::optional<LanguageCode>& language) const;
    ToneVerdict judged(std::string_view text, const ToneVerdictCache::Key& key,
                       const std::optional<LanguageCode>& language) const;
    ToneRequestCoordinator::Outcome settleThenJudge(const std::string& trimmedText,
                                                    const std::optional<LanguageCode>& language,
                                                    std::stop_token stop) const;

    std::shared_ptr<ToneJudgeAnalyzing> llm_;
    std::shared_ptr<ToneAnalyzing> local_;
    std::function<bool()> isEnabled_;
    int minimumCharacters_;
    double settleDelay_;
    SleepFunction sleep_;
    std::shared_ptr<ToneVerdictCache> cache_;
    std::shared_ptr<ToneRequestCoordinator> coordinator_;
};

}  // namespace tone
