#pragma once
// One rewrite: the request's checks, the primary back end's availability, language gate and
// length limit, its streamed answer with one reframed retry after a refusal, and the fallback
// back end when the primary cannot serve. The caller gets one stream of RewriteEvents that
// finishes after `completed` or ends with exactly one TransformError.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ToneAnalysis/ToneAnalyzing.h"
#include "ToneCore/Stream.h"
#include "ToneCore/TransformRequest.h"
#include "ToneEngine/RewriteProvider.h"
#include "ToneEngine/TokenBudget.h"
#include "ToneEngine/TransformError.h"

namespace tone {

using RewriteStream = Stream<RewriteEvent, TransformError>;

/// Whether the local model can handle a request's languages.
struct LanguageGate {
    LanguageGate() = delete;

    struct Decision {
        enum class Kind { requiresCloud, onDeviceEligible };
        Kind kind = Kind::onDeviceEligible;
        std::optional<LanguageCode> language;  // requiresCloud: the language it cannot write

        static Decision requiresCloud(LanguageCode code) {
            return {Kind::requiresCloud, std::move(code)};
        }
        static Decision onDeviceEligible() { return {}; }
        bool operator==(const Decision&) const = default;
    };

    /// Any language when `supported` is none; otherwise the target language, then the text's
    /// detected language, must be supported by its code or its base code.
    static Decision decide(const TransformRequest& request, const SupportedLanguages& supported,
                           const LanguageDetecting& detector);

    /// The codes, in order, that neither by code nor by base code are in `supported`; empty
    /// when `supported` is none.
    static std::vector<std::string> unsupported(const std::vector<std::string>& codes,
                                                const SupportedLanguages& supported);
};

/// Stands in for a configured back end that could not be built.
class UnbuiltProvider final : public RewriteProvider {
public:
    /// `failure` says why it could not be built; none when it simply has no key.
    UnbuiltProvider(ProviderID id, std::optional<TransformError> failure);

    ProviderID id() const override { return id_; }
    /// Available when it carries a failure (so the engine reports that failure), otherwise
    /// unavailable for want of a key.
    ProviderAvailability availability() const override;
    SupportedLanguages supportedLanguages() const override { return std::nullopt; }
    /// Ends at once with `transport` of the failure's message.
    ProviderStream stream(const TransformRequest& request, bool reframed) const override;
    std::optional<int> characterLimit(const std::optional<std::string>&) const override {
        return std::nullopt;
    }

    const std::optional<TransformError>& failure() const { return failure_; }

private:
    ProviderID id_;
    std::optional<TransformError> failure_;
};

class RewriteEngine {
public:
    RewriteEngine(std::shared_ptr<const RewriteProvider> primary,
                  std::shared_ptr<const RewriteProvider> fallback,
                  std::optional<TransformError> fallbackUnavailable,
                  std::shared_ptr<const LanguageDetecting> detector);

    /// Returns at once; the work runs on a worker thread of its own. Dropping or cancelling
    /// the stream stops the running back end (its request or child process).
    RewriteStream rewrite(const TransformRequest& request) const;

    /// The message of a rate-limited back end's failure.
    static constexpr std::string_view busyMessage = "The service is busy. Try again shortly.";

    /// The longest answer, in bytes of UTF-8, a rewrite of a draft of `draftBytes` may have:
    /// a generous multiple of the draft, at least enough for a short note, never more than
    /// the largest answer at all. A longer one is cut short and its back end stopped: a model
    /// caught in a loop would otherwise run until it stopped by itself.
    static std::size_t answerLimit(std::size_t draftBytes);
    static constexpr std::size_t answerBytesPerDraftByte = 10;
    static constexpr std::size_t smallestAnswerLimitBytes = 4 * 1024;
    static constexpr std::size_t largestAnswerBytes = 16 * 1024 * 1024;

private:
    std::shared_ptr<const RewriteProvider> primary_;
    std::shared_ptr<const RewriteProvider> fallback_;
    std::optional<TransformError> fallbackUnavailable_;
    std::shared_ptr<const LanguageDetecting> detector_;
};

}  // namespace tone
