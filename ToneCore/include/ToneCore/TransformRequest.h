#pragma once
// The values that carry one rewrite from the capture of a selection to the engine.

#include "ToneCore/ConversationContext.h"
#include "ToneCore/Role.h"
#include "ToneCore/Tone.h"

#include <optional>
#include <string>

namespace tone {

/// The application a text came from.
struct CaptureContext {
    /// The display name, written into the prompt as the place the draft is sent from.
    std::string appName;
    /// The desktop-entry id, used to bring the application back before a paste.
    std::string bundleIdentifier;

    bool operator==(const CaptureContext&) const = default;
};

/// The one failure type of the capture and replacement chains.
struct CaptureError {
    enum class Kind { systemFailure, noSelection, accessibilityDenied, timedOut };

    Kind kind = Kind::systemFailure;
    /// systemFailure: a short technical description of the failed call.
    std::string description;

    static CaptureError systemFailure(std::string description) {
        return {Kind::systemFailure, std::move(description)};
    }
    static CaptureError noSelection() { return {Kind::noSelection, {}}; }
    static CaptureError accessibilityDenied() { return {Kind::accessibilityDenied, {}}; }
    static CaptureError timedOut() { return {Kind::timedOut, {}}; }

    /// Same case and, for systemFailure, the same text.
    bool operator==(const CaptureError& other) const {
        return kind == other.kind &&
               (kind != Kind::systemFailure || description == other.description);
    }
};

/// The request every rewrite engine receives, whoever asks for the rewrite.
struct TransformRequest {
    /// The user's draft exactly as captured (never trimmed here).
    std::string text;
    Tone tone;
    std::optional<LanguageCode> targetLanguage;
    std::optional<Role> role;
    std::optional<CaptureContext> source;
    std::optional<ConversationContext> context;

    bool operator==(const TransformRequest&) const = default;
};

}  // namespace tone
