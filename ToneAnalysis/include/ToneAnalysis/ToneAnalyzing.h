#pragma once
// The two interfaces behind which tone analyzers and language detectors are exchanged. Both
// are synchronous and called from worker threads, never from the Qt main thread; neither
// fails outward.

#include "ToneAnalysis/ToneVerdict.h"
#include "ToneCore/Tone.h"

#include <optional>
#include <string_view>

namespace tone {

/// Anything that scores a text for hostility.
class ToneAnalyzing {
public:
    virtual ~ToneAnalyzing() = default;

    /// `text` as selected (not trimmed by the caller, UTF-8; invalid bytes count as U+FFFD);
    /// `language` as the language detector named it, or none when unknown. Every internal
    /// failure shows in the verdict (typically low confidence), never as an error.
    virtual ToneVerdict analyze(std::string_view text,
                                const std::optional<LanguageCode>& language) const = 0;
};

/// Anything that names the language of a text.
class LanguageDetecting {
public:
    virtual ~LanguageDetecting() = default;

    /// The language as a lower-case code, or none when the trimmed text is empty or the
    /// detector is not sure enough.
    virtual std::optional<LanguageCode> detect(std::string_view text) const = 0;
};

}  // namespace tone
