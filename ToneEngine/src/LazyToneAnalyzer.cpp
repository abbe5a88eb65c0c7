/*
 * Puts off building the real analyzer until the first analysis; call_once makes concurrent first
 * callers wait for a single build.
 */
#include "ToneEngine/LazyToneAnalyzer.h"

namespace tone {

LazyToneAnalyzer::LazyToneAnalyzer(Make make) : make_(std::move(make)) {}

ToneVerdict LazyToneAnalyzer::analyze(std::string_view text,
                                      const std::optional<LanguageCode>& language) const {
    std::call_once(once_, [this] { built_ = make_(); });
    return built_->analyze(text, language);
}

}  // namespace tone
