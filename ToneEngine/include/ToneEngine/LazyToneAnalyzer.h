#pragma once
// An analyzer built on its first use. The offline tone meter's sentiment tables take about 2 MB
// of heap (and ICU's case mapping) to build, and a program idling in the tray has no use for
// them until a text is measured.

#include <functional>
#include <memory>
#include <mutex>

#include "ToneAnalysis/ToneAnalyzing.h"

namespace tone {

class LazyToneAnalyzer final : public ToneAnalyzing {
public:
    using Make = std::function<std::shared_ptr<const ToneAnalyzing>()>;
    /// `make` runs once, on the first analyze() (from whichever thread calls it first; other
    /// callers wait for it).
    explicit LazyToneAnalyzer(Make make);
    ToneVerdict analyze(std::string_view text,
                        const std::optional<LanguageCode>& language) const override;

private:
    Make make_;
    mutable std::once_flag once_;
    mutable std::shared_ptr<const ToneAnalyzing> built_;
};

}  // namespace tone
