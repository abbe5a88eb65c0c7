#include "ToneEngine/RewriteEngine.h"

#include <exception>

#include "ToneCore/Text.h"

namespace tone {
namespace {

// One run of the engine's body on its worker thread; the only producer of its stream.
class RewriteRun {
public:
    RewriteRun(RewriteStream::Producer out, const TransformRequest& request,
               std::shared_ptr<const RewriteProvider> primary, std::shared_ptr<const RewriteProvider> fallback,
               const std::optional<TransformError>& fallbackUnavailable, const LanguageDetecting& detector)
        : out_(std::move(out)),
          request_(request),
          primary_(std::move(primary)),
          fallback_(std::move(fallback)),
          fallbackUnavailable_(fallbackUnavailable),
          detector_(detector) {}

    void run() {
        if (request_.tone.needsTargetLanguage && !request_.targetLanguage)
            return out_.fail(TransformError::targetLanguageMissing());
        detected_ = detector_.detect(request_.text);
        if (auto failure = checkPrimary()) return fallbackPath(std::move(*failure));
        runPrimary();
    }

private:
    enum class End { succeeded, failed, abandoned };
    struct Attempt {
        End end;
        ProviderError error;
    };

    // Steps 3 to 5: availability, language gate, length limit.
    std::optional<TransformError> checkPrimary() {
        const ProviderAvailability availability = primary_->availability();
        if (!availability.isAvailable()) return TransformError::modelUnavailable(*availability.unavailableReason);
        const auto decision = LanguageGate::decide(request_, primary_->supportedLanguages(), detector_);
        if (decision.kind == LanguageGate::Decision::Kind::requiresCloud)
            return TransformError::languageNotSupportedOnDevice(*decision.language);
        const std::optional<int> limit = primary_->characterLimit(detectedCode());
        if (limit && *limit < characterCount())
            return TransformError::textTooLong(*limit, characterCount(), primary_->id());
        return std::nullopt;
    }

    void runPrimary() {
        Attempt attempt = this->attempt(*primary_, false);
        if (attempt.end != End::failed) return;
        if (attempt.error.kind == ProviderError::Kind::guardrail) {
            attempt = this->attempt(*primary_, true);
            if (attempt.end != End::failed) return;
            if (attempt.error.kind == ProviderError::Kind::guardrail)
                return fallbackPath(TransformError::guardrailRefused(primary_->id()));
        }
        if (attempt.error.kind == ProviderError::Kind::cancelled) return out_.fail(TransformError::cancelled());
        fallbackPath(mapped(attempt.error, primary_->id()));
    }

    void fallbackPath(TransformError failure) {
        if (!fallback_ || !fallback_->availability().isAvailable())
            return out_.fail(fallbackUnavailable_.value_or(std::move(failure)));
        const Attempt attempt = this->attempt(*fallback_, false);
        if (attempt.end == End::failed) out_.fail(mapped(attempt.error, fallback_->id()));
    }

    Attempt attempt(const RewriteProvider& provider, bool reframed) {
        if (!out_.yield(RewriteEvent::providerStarted(provider.id()))) return {End::abandoned, {}};
        ProviderStream stream = provider.stream(request_, reframed);
        std::string last;
        for (;;) {
            auto event = stream.next(out_.stopToken());
            if (auto* text = std::get_if<0>(&event)) {
                last = std::move(*text);
                if (!out_.yield(RewriteEvent::partial(last))) return {End::abandoned, {}};
            } else if (auto* error = std::get_if<2>(&event)) {
                return {End::failed, std::move(*error)};
            } else {
                if (out_.isCancelled()) return {End::abandoned, {}};
                out_.yield(RewriteEvent::completed(std::move(last)));
                return {End::succeeded, {}};
            }
        }
    }

    TransformError mapped(const ProviderError& error, ProviderID id) {
        switch (error.kind) {
            case ProviderError::Kind::unavailable: return TransformError::modelUnavailable(error.reason);
            case ProviderError::Kind::transport: return TransformError::providerFailed(id, error.message);
            case ProviderError::Kind::rateLimited:
                return TransformError::providerFailed(id, std::string(RewriteEngine::busyMessage));
            case ProviderError::Kind::contextWindowExceeded:
                return TransformError::textTooLong(TokenBudget::characterLimit(detectedCode()), characterCount(), id);
            case ProviderError::Kind::cutShort: return TransformError::rewriteCutShort(id);
            case ProviderError::Kind::guardrail: return TransformError::guardrailRefused(id);
            case ProviderError::Kind::cancelled: return TransformError::cancelled();
        }
        return TransformError::cancelled();
    }

    std::optional<std::string> detectedCode() const {
        if (!detected_) return std::nullopt;
        return detected_->rawValue();
    }

    int characterCount() {
        if (!count_) count_ = static_cast<int>(text::graphemeCount(request_.text));
        return *count_;
    }

    RewriteStream::Producer out_;
    const TransformRequest& request_;
    std::shared_ptr<const RewriteProvider> primary_;
    std::shared_ptr<const RewriteProvider> fallback_;
    const std::optional<TransformError>& fallbackUnavailable_;
    const LanguageDetecting& detector_;
    std::optional<LanguageCode> detected_;
    std::optional<int> count_;
};

}  // namespace

RewriteEngine::RewriteEngine(std::shared_ptr<const RewriteProvider> primary,
                             std::shared_ptr<const RewriteProvider> fallback,
                             std::optional<TransformError> fallbackUnavailable,
                             std::shared_ptr<const LanguageDetecting> detector)
    : primary_(std::move(primary)),
      fallback_(std::move(fallback)),
      fallbackUnavailable_(std::move(fallbackUnavailable)),
      detector_(std::move(detector)) {}

RewriteStream RewriteEngine::rewrite(const TransformRequest& request) const {
    return RewriteStream::run([engine = *this, request](RewriteStream::Producer out) {
        try {
            RewriteRun(out, request, engine.primary_, engine.fallback_, engine.fallbackUnavailable_,
                       *engine.detector_)
                .run();
        } catch (const std::exception& error) {
            // A back end that broke its contract by throwing: reported like any foreign error.
            out.fail(TransformError::providerFailed(ProviderID::foundationModels, error.what()));
        }
    });
}

}  // namespace tone
