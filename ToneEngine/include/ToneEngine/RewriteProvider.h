#pragma once
// The contract between the rewrite engine and every back end that can rewrite text: the
// back ends' identities, whether one can run, the one error its stream ends with, and the
// events the engine hands on to the rewrite session.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ToneCore/Stream.h"
#include "ToneCore/TextSoFar.h"
#include "ToneCore/TransformRequest.h"

namespace tone {

/// The identity of a rewrite back end.
enum class ProviderID { foundationModels, anthropic, openAI, claudeCodeCLI, codexCLI };

inline constexpr std::array<ProviderID, 5> allProviderIDs{
    ProviderID::foundationModels, ProviderID::anthropic, ProviderID::openAI,
    ProviderID::claudeCodeCLI, ProviderID::codexCLI};

std::string_view rawValue(ProviderID id);
std::optional<ProviderID> providerIDFromRawValue(std::string_view raw);

/// Whether a back end can run, and why not.
struct ProviderAvailability {
    struct Reason {
        enum class Kind {
            cliFailed,                  // an agent could not be started; `description` says why
            unknown,                    // the local model is unavailable; `description` says how
            appleIntelligenceDisabled,  // the local model is switched off
            deviceNotEligible,          // nothing answers at the local model's address
            modelNotReady,              // the local runtime has no model (or not the chosen one)
            missingAPIKey,              // no key, or the service rejected it
            cliNotFound,                // no executable of the chosen agent
            cliNotSignedIn,             // the agent is installed but signed out
        };
        Kind kind = Kind::missingAPIKey;
        // cliFailed and unknown: the text; deviceNotEligible: the address that did not
        // answer; modelNotReady: the chosen model the runtime lacks (empty: it has none).
        std::string description;

        static Reason cliFailed(std::string text) { return {Kind::cliFailed, std::move(text)}; }
        static Reason unknown(std::string text) { return {Kind::unknown, std::move(text)}; }
        static Reason appleIntelligenceDisabled() { return {Kind::appleIntelligenceDisabled, {}}; }
        static Reason deviceNotEligible(std::string address = {}) {
            return {Kind::deviceNotEligible, std::move(address)};
        }
        static Reason modelNotReady(std::string missingModel = {}) {
            return {Kind::modelNotReady, std::move(missingModel)};
        }
        static Reason missingAPIKey() { return {Kind::missingAPIKey, {}}; }
        static Reason cliNotFound() { return {Kind::cliNotFound, {}}; }
        static Reason cliNotSignedIn() { return {Kind::cliNotSignedIn, {}}; }

        bool operator==(const Reason&) const = default;
    };

    /// None when the back end is available.
    std::optional<Reason> unavailableReason;

    static ProviderAvailability available() { return {}; }
    static ProviderAvailability unavailable(Reason reason) { return {std::move(reason)}; }
    bool isAvailable() const { return !unavailableReason.has_value(); }

    bool operator==(const ProviderAvailability&) const = default;
};

std::string_view rawValue(ProviderAvailability::Reason::Kind kind);

/// The one failure a provider stream ends with.
struct ProviderError {
    enum class Kind {
        unavailable,            // the back end cannot run at all; see `reason`
        transport,              // the exchange failed; `message` is shown to the user unchanged
        guardrail,              // the model refused to rewrite the text
        rateLimited,            // the service asked us to slow down
        contextWindowExceeded,  // the input did not fit the model's context window
        cutShort,               // the answer stopped before it was finished (output limit)
        cancelled,              // nobody listens any more
    };
    Kind kind = Kind::cancelled;
    ProviderAvailability::Reason reason;  // payload of unavailable only
    std::string message;                  // payload of transport only

    static ProviderError unavailable(ProviderAvailability::Reason r) {
        return {Kind::unavailable, std::move(r), {}};
    }
    static ProviderError transport(std::string text) {
        return {Kind::transport, {}, std::move(text)};
    }
    static ProviderError guardrail() { return {Kind::guardrail, {}, {}}; }
    static ProviderError rateLimited() { return {Kind::rateLimited, {}, {}}; }
    static ProviderError contextWindowExceeded() { return {Kind::contextWindowExceeded, {}, {}}; }
    static ProviderError cutShort() { return {Kind::cutShort, {}, {}}; }
    static ProviderError cancelled() { return {Kind::cancelled, {}, {}}; }

    bool operator==(const ProviderError& other) const;
};

std::string_view rawValue(ProviderError::Kind kind);

/// One element of the engine's stream.
struct RewriteEvent {
    enum class Kind {
        provider,   // an attempt with `provider` starts; later partials belong to it
        partial,    // the attempt's whole answer so far, in `text`
        completed,  // the attempt succeeded; `text` is its last partial or empty
    };
    Kind kind = Kind::completed;
    ProviderID provider = ProviderID::foundationModels;  // payload of `provider` only
    TextSoFar text;  // payload of partial and completed; `text.str()` reads it

    static RewriteEvent providerStarted(ProviderID id) { return {Kind::provider, id, {}}; }
    static RewriteEvent partial(TextSoFar text) {
        return {Kind::partial, ProviderID::foundationModels, std::move(text)};
    }
    static RewriteEvent completed(TextSoFar text) {
        return {Kind::completed, ProviderID::foundationModels, std::move(text)};
    }

    bool isPartial() const { return kind == Kind::partial; }

    /// Provider events compare identities, the other two their texts; kinds never mix.
    bool operator==(const RewriteEvent& other) const;
};

/// A provider's answer: every element is the whole cleaned answer so far, as a handle on the
/// growing text (no copy per element).
using ProviderStream = Stream<TextSoFar, ProviderError>;

/// Language codes a back end can write; none means any language.
using SupportedLanguages = std::optional<std::set<std::string>>;

/// A back end that can rewrite text. Implementations are immutable and hold no state between
/// calls; every call of `stream` is one independent run on a worker thread of its own.
class RewriteProvider {
public:
    virtual ~RewriteProvider() = default;

    virtual ProviderID id() const = 0;

    /// Whether the back end can run now. Cheap: no network request, no child process.
    virtual ProviderAvailability availability() const = 0;

    /// The lower-cased language codes the back end can write; none means any language.
    virtual SupportedLanguages supportedLanguages() const = 0;

    /// Starts the work and returns at once. `reframed` is set only for the engine's one retry
    /// after a refusal. Dropping or cancelling the stream stops the work.
    virtual ProviderStream stream(const TransformRequest& request, bool reframed) const = 0;

    /// The largest input in user-perceived characters for text of `language` (as the language
    /// detector named it; none when it named none); none means no limit.
    virtual std::optional<int> characterLimit(const std::optional<std::string>& language) const = 0;
};

}  // namespace tone
