/*
 * Maps provider ids, unavailability reasons and provider error kinds to fixed strings, and defines
 * equality for provider errors and rewrite events. The reverse lookup for provider ids goes
 * through the forward mapping, so each id's string is spelled in one place.
 */
#include "ToneEngine/RewriteProvider.h"

namespace tone {

std::string_view rawValue(ProviderID id) {
    switch (id) {
        case ProviderID::foundationModels: return "foundationModels";
        case ProviderID::anthropic: return "anthropic";
        case ProviderID::openAI: return "openAI";
        case ProviderID::claudeCodeCLI: return "claudeCodeCLI";
        case ProviderID::codexCLI: return "codexCLI";
    }
    // Reached only by a value outside the listed enumerators, for example one cast from an
    // integer; the result is then an empty view.
    return {};
}

std::optional<ProviderID> providerIDFromRawValue(std::string_view raw) {
    // An id absent from allProviderIDs is never found here, even if rawValue has a name for it, so
    // a new id must be added to both.
    for (ProviderID id : allProviderIDs)
        if (rawValue(id) == raw) return id;
    return std::nullopt;
}

std::string_view rawValue(ProviderAvailability::Reason::Kind kind) {
    using K = ProviderAvailability::Reason::Kind;
    switch (kind) {
        case K::cliFailed: return "cliFailed";
        case K::unknown: return "unknown";
        case K::appleIntelligenceDisabled: return "appleIntelligenceDisabled";
        case K::deviceNotEligible: return "deviceNotEligible";
        case K::modelNotReady: return "modelNotReady";
        case K::missingAPIKey: return "missingAPIKey";
        case K::cliNotFound: return "cliNotFound";
        case K::cliNotSignedIn: return "cliNotSignedIn";
    }
    return {};
}

std::string_view rawValue(ProviderError::Kind kind) {
    using K = ProviderError::Kind;
    switch (kind) {
        case K::unavailable: return "unavailable";
        case K::transport: return "transport";
        case K::guardrail: return "guardrail";
        case K::rateLimited: return "rateLimited";
        case K::contextWindowExceeded: return "contextWindowExceeded";
        case K::cutShort: return "cutShort";
        case K::cancelled: return "cancelled";
    }
    return {};
}

bool ProviderError::operator==(const ProviderError& other) const {
    if (kind != other.kind) return false;
    // Only the payload that belongs to the kind is compared: the message of an unavailable error
    // makes no difference, and two rateLimited errors are equal whatever their other fields hold.
    if (kind == Kind::unavailable) return reason == other.reason;
    if (kind == Kind::transport) return message == other.message;
    return true;
}

bool RewriteEvent::operator==(const RewriteEvent& other) const {
    if (kind != other.kind) return false;
    if (kind == Kind::provider) return provider == other.provider;
    // Every kind other than provider is compared by its text, and its provider field is ignored.
    return text == other.text;
}

}  // namespace tone
