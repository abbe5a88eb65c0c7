#pragma once
// The one user-facing failure of a rewrite, with its message and suggestion.

#include <optional>
#include <string>
#include <string_view>

#include "ToneCore/Tone.h"
#include "ToneCore/TransformRequest.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

struct TransformError {
    enum class Kind {
        modelUnavailable,              // `reason`
        languageNotSupportedOnDevice,  // `language`
        guardrailRefused,              // `provider`
        textTooLong,                   // `limit`, `actual` (user-perceived characters), `provider`
        rewriteCutShort,               // `provider`: the answer stopped before it was finished
        providerFailed,                // `provider`, `detail` (the message shown as it is)
        captureFailed,                 // `detail` (technical detail)
        accessibilityNotGranted,
        targetLanguageMissing,
        replacementFailed,
        nothingSelected,
        captureTimedOut,
        cancelled,
    };
    Kind kind = Kind::cancelled;
    ProviderAvailability::Reason reason;
    std::optional<LanguageCode> language;
    ProviderID provider = ProviderID::foundationModels;
    int limit = 0;
    int actual = 0;
    std::string detail;

    static TransformError modelUnavailable(ProviderAvailability::Reason reason);
    static TransformError languageNotSupportedOnDevice(LanguageCode code);
    static TransformError guardrailRefused(ProviderID id);
    static TransformError textTooLong(int limit, int actual, ProviderID id);
    static TransformError rewriteCutShort(ProviderID id);
    static TransformError providerFailed(ProviderID id, std::string message);
    static TransformError captureFailed(std::string text);
    static TransformError accessibilityNotGranted() { return simple(Kind::accessibilityNotGranted); }
    static TransformError targetLanguageMissing() { return simple(Kind::targetLanguageMissing); }
    static TransformError replacementFailed() { return simple(Kind::replacementFailed); }
    static TransformError nothingSelected() { return simple(Kind::nothingSelected); }
    static TransformError captureTimedOut() { return simple(Kind::captureTimedOut); }
    static TransformError cancelled() { return simple(Kind::cancelled); }

    /// systemFailure -> captureFailed, noSelection -> nothingSelected,
    /// accessibilityDenied -> accessibilityNotGranted, timedOut -> captureTimedOut.
    static TransformError fromCaptureError(const CaptureError& error);

    std::string message() const;
    /// None only for `cancelled`.
    std::optional<std::string> suggestion() const;

    /// Same case and the same payload of that case.
    bool operator==(const TransformError& other) const;

private:
    static TransformError simple(Kind kind) {
        TransformError error;
        error.kind = kind;
        return error;
    }
};

std::string_view rawValue(TransformError::Kind kind);

}  // namespace tone
