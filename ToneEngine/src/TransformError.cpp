/*
 * Describes why a transformation failed and supplies the user's wording for it. The factories
 * build an error from a kind and its payload, and fromCaptureError translates capture errors into
 * the same type. message() then says what went wrong and suggestion() what to do next, both
 * choosing by kind and, for some kinds, by provider or reason. Equality and the raw names follow
 * the same kinds, so adding a kind means visiting each of these switches.
 */
#include "ToneEngine/TransformError.h"

namespace tone {
namespace {

using Reason = ProviderAvailability::Reason;

constexpr std::string_view addKey = "Add an API key in Settings";

// On Linux the local model is a runtime on this computer: its reasons say what is wrong with
// that runtime and what the user can do about it.
std::string unavailableMessage(const Reason& reason) {
    switch (reason.kind) {
        case Reason::Kind::cliFailed:
            return "That command-line app didn't run: " + reason.description;
        case Reason::Kind::unknown:
            return "The local model is unavailable: " + reason.description;
        case Reason::Kind::appleIntelligenceDisabled:
            return "The local model is turned off.";
        case Reason::Kind::deviceNotEligible:
            // Without an address the sentence ends early, so no dangling comma is shown.
            if (reason.description.empty()) return "Nothing answers at the local model's address.";
            return "Nothing answers at the local model's address, " + reason.description + ".";
        case Reason::Kind::modelNotReady:
            if (reason.description.empty())
                return "No model is installed in the local model runtime.";
            return "The local model runtime has no model named " + reason.description + ".";
        case Reason::Kind::missingAPIKey:
            return "No API key is configured.";
        case Reason::Kind::cliNotFound:
            return "Quorvel couldn't find that command-line app.";
        case Reason::Kind::cliNotSignedIn:
            return "That command-line app isn't signed in.";
    }
    return {};
}

// Gives the advice that goes with unavailableMessage, so the two switches should be changed
// together.
std::string unavailableSuggestion(const Reason& reason) {
    switch (reason.kind) {
        case Reason::Kind::cliFailed:
            return "Check it runs in a terminal, then try again.";
        case Reason::Kind::unknown:
            return "Check the local model runtime, or choose another engine in Settings";
        case Reason::Kind::appleIntelligenceDisabled:
        case Reason::Kind::deviceNotEligible:
            return "Start the local model runtime, or choose another engine in Settings";
        case Reason::Kind::modelNotReady:
            // An empty description means that no model is installed at all, as in
            // unavailableMessage, so the advice is to install one. With a name, the advice is to
            // install that model or choose another.
            if (reason.description.empty())
                return "Install a model in the runtime, or choose another engine in Settings";
            return "Install it in the runtime, or choose another model in Settings";
        case Reason::Kind::cliNotFound:
            return "Choose a different source in Settings, or set its path there.";
        case Reason::Kind::cliNotSignedIn:
            return "Sign in to it in a terminal, then try again.";
        case Reason::Kind::missingAPIKey:
            return std::string(addKey);
    }
    return {};
}

// Decides between the on-device and the other wording in message() and suggestion(). Every id
// except foundationModels counts as not on the device, including the two command-line providers.
bool onDevice(ProviderID id) {
    return id == ProviderID::foundationModels;
}

}  // namespace

// The factories start from simple() and then set the fields that belong to their kind. operator==
// compares those same fields, so a new payload field must be added there too.
TransformError TransformError::modelUnavailable(Reason reason) {
    TransformError error = simple(Kind::modelUnavailable);
    error.reason = std::move(reason);
    return error;
}

TransformError TransformError::languageNotSupportedOnDevice(LanguageCode code) {
    TransformError error = simple(Kind::languageNotSupportedOnDevice);
    error.language = std::move(code);
    return error;
}

TransformError TransformError::guardrailRefused(ProviderID id) {
    TransformError error = simple(Kind::guardrailRefused);
    error.provider = id;
    return error;
}

// The limit comes before the actual length, and since both are ints a swap would compile
// unnoticed. With limit 4000 and actual 5200 on the device, message() gives "That selection is
// 5200 characters. The on-device model handles up to 4000."
TransformError TransformError::textTooLong(int limit, int actual, ProviderID id) {
    TransformError error = simple(Kind::textTooLong);
    error.limit = limit;
    error.actual = actual;
    error.provider = id;
    return error;
}

TransformError TransformError::rewriteCutShort(ProviderID id) {
    TransformError error = simple(Kind::rewriteCutShort);
    error.provider = id;
    return error;
}

// The message is stored as the detail and later shown to the user word for word, so it should be a
// readable sentence.
TransformError TransformError::providerFailed(ProviderID id, std::string message) {
    TransformError error = simple(Kind::providerFailed);
    error.provider = id;
    error.detail = std::move(message);
    return error;
}

TransformError TransformError::captureFailed(std::string text) {
    TransformError error = simple(Kind::captureFailed);
    error.detail = std::move(text);
    return error;
}

// Only systemFailure carries its description over; the other kinds map to errors with fixed
// wording.
TransformError TransformError::fromCaptureError(const CaptureError& error) {
    switch (error.kind) {
        case CaptureError::Kind::systemFailure:
            return captureFailed(error.description);
        case CaptureError::Kind::noSelection:
            return nothingSelected();
        case CaptureError::Kind::accessibilityDenied:
            return accessibilityNotGranted();
        case CaptureError::Kind::timedOut:
            return captureTimedOut();
    }
    // A value outside the listed kinds still becomes an error that keeps the description.
    return captureFailed(error.description);
}

// Reads only the payload of the current kind.
std::string TransformError::message() const {
    switch (kind) {
        case Kind::modelUnavailable:
            return unavailableMessage(reason);
        case Kind::languageNotSupportedOnDevice:
            return "The on-device model doesn't support " +
                   (language ? language->englishName() : "") + ".";
        case Kind::guardrailRefused:
            // The command-line providers get the cloud wording here, because onDevice is true for
            // foundationModels alone.
            return onDevice(provider) ? "The on-device model declined to rewrite this text."
                                      : "The cloud model declined to rewrite this text.";
        case Kind::textTooLong:
            return "That selection is " + std::to_string(actual) + " characters. The " +
                   (onDevice(provider) ? "on-device model" : "model") + " handles up to " +
                   std::to_string(limit) + ".";
        case Kind::rewriteCutShort:
            return "The rewrite was cut short before it was finished.";
        case Kind::providerFailed:
            // Shown without a prefix, unlike captureFailed below, whose detail completes a
            // sentence.
            return detail;
        case Kind::captureFailed:
            return "Couldn't read the selected text: " + detail;
        case Kind::accessibilityNotGranted:
            return "Quorvel needs Accessibility access to read and replace selected text.";
        case Kind::targetLanguageMissing:
            return "Translate needs a target language.";
        case Kind::replacementFailed:
            return "Couldn't replace the text in that app.";
        case Kind::nothingSelected:
            return "Nothing is selected.";
        case Kind::captureTimedOut:
            return "That app didn't hand over the selected text in time.";
        case Kind::cancelled:
            return "Cancelled.";
    }
    return {};
}

// Among the listed kinds only cancelled has no suggestion, as the result is nullopt there; callers
// must handle that case.
std::optional<std::string> TransformError::suggestion() const {
    switch (kind) {
        case Kind::modelUnavailable:
            return unavailableSuggestion(reason);
        case Kind::languageNotSupportedOnDevice:
            return std::string(addKey);
        case Kind::guardrailRefused:
            // After an on-device refusal the way on is a cloud provider, which needs a key. After
            // any other provider's refusal the advice is to change the request itself.
            return onDevice(provider) ? std::string(addKey)
                                      : "Try rewording the selection, or pick a different tone";
        case Kind::textTooLong:
            // The same split as for a refusal: on the device the advice is to add a key, elsewhere
            // to select less.
            return onDevice(provider) ? std::string(addKey) : "Select less text and try again";
        case Kind::rewriteCutShort:
            return "Select less text and try again";
        case Kind::providerFailed:
            return "Try again";
        case Kind::captureFailed:
            return "Copy the text and paste it into Quorvel";
        case Kind::accessibilityNotGranted:
            return "Open Accessibility settings";
        case Kind::targetLanguageMissing:
            return "Pick a language variant of this tone from the palette.";
        case Kind::replacementFailed:
            // The escapes are the UTF-8 bytes of an em dash. The wording says that the text is
            // already on the clipboard, and nothing here puts it there, so whoever raises
            // replacementFailed has to have done so.
            return "Copied to clipboard \xE2\x80\x94 paste it manually";
        case Kind::nothingSelected:
            return "Select some text and try again";
        case Kind::captureTimedOut:
            return "Try again, or copy the text and paste it into Quorvel";
        case Kind::cancelled:
            return std::nullopt;
    }
    return std::nullopt;
}

// Compares the kind and then only its own payload, so leftover values in other fields don't
// matter. Two textTooLong errors with the same limit and provider but lengths 5200 and 5300 are
// different.
bool TransformError::operator==(const TransformError& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::modelUnavailable:
            return reason == other.reason;
        case Kind::languageNotSupportedOnDevice:
            return language == other.language;
        case Kind::guardrailRefused:
        case Kind::rewriteCutShort:
            return provider == other.provider;
        case Kind::textTooLong:
            return limit == other.limit && actual == other.actual && provider == other.provider;
        case Kind::providerFailed:
            return provider == other.provider && detail == other.detail;
        case Kind::captureFailed:
            return detail == other.detail;
        // Covers the kinds without a payload. A new kind that has one needs its own case above, or
        // two errors with different payloads would compare equal.
        default:
            return true;
    }
}

// The strings match the enumerator names but are written out separately, so renaming an enumerator
// leaves the raw value as it was.
std::string_view rawValue(TransformError::Kind kind) {
    using K = TransformError::Kind;
    switch (kind) {
        case K::modelUnavailable:
            return "modelUnavailable";
        case K::languageNotSupportedOnDevice:
            return "languageNotSupportedOnDevice";
        case K::guardrailRefused:
            return "guardrailRefused";
        case K::textTooLong:
            return "textTooLong";
        case K::rewriteCutShort:
            return "rewriteCutShort";
        case K::providerFailed:
            return "providerFailed";
        case K::captureFailed:
            return "captureFailed";
        case K::accessibilityNotGranted:
            return "accessibilityNotGranted";
        case K::targetLanguageMissing:
            return "targetLanguageMissing";
        case K::replacementFailed:
            return "replacementFailed";
        case K::nothingSelected:
            return "nothingSelected";
        case K::captureTimedOut:
            return "captureTimedOut";
        case K::cancelled:
            return "cancelled";
    }
    return {};
}

}  // namespace tone
