/*
 * Runs one rewrite on a worker and reports it as a stream of events: provider started, text so
 * far, then completed or failed. RewriteRun checks the request and the primary provider, streams
 * its answer, retries once with a reframed prompt after a guardrail refusal, and otherwise turns
 * to the fallback. Provider errors are mapped to TransformError, and fail() journals them with the
 * draft removed before ending the stream. When the consumer has gone away, the run ends without
 * another event.
 */
#include "ToneEngine/RewriteEngine.h"

#include <algorithm>
#include <exception>

#include "ToneCore/Diagnostics.h"
#include "ToneCore/Text.h"

namespace tone {
namespace {

// The message with the draft, and each of its lines, taken out: an agent's error output may
// echo the prompt it was given, and the journal never holds selected text.
std::string withoutDraft(std::string message, const std::string& draft) {
    // Shown in the message in place of each removed piece.
    constexpr std::string_view placeholder = "[selection]";
    // The whole draft goes first, so a complete echo becomes one placeholder instead of one per
    // line.
    std::vector<std::string> pieces{draft};
    // The bound includes draft.size(), where the last pass sees an empty rest. For "ab\ncdef" the
    // lines start at 0 and 3, and the next start, 8, ends the loop.
    for (std::size_t at = 0; at <= draft.size();) {
        const std::size_t end = std::min(draft.find('\n', at), draft.size());
        std::string line = text::trimmed(std::string_view(draft).substr(at, end - at));
        // Lines of one or two bytes are not searched for by themselves: a line "a" would replace
        // that letter throughout the message.
        if (line.size() >= 3) pieces.push_back(std::move(line));
        at = end + 1;
    }
    for (const std::string& piece : pieces) {
        // An empty draft gives an empty piece, which find() would match at every position.
        if (piece.empty()) continue;
        // The search resumes behind the placeholder. From the same position, a draft reading
        // "selection" would be found again inside the text just inserted, and the loop would not
        // end.
        for (std::size_t at = message.find(piece); at != std::string::npos;
             at = message.find(piece, at + placeholder.size()))
            message.replace(at, piece.size(), placeholder);
    }
    return message;
}

// Every failure but a cancellation goes to the journal whole, line breaks kept.
void logFailure(const TransformError& error, ProviderID provider, const std::string& draft) {
    if (error.kind == TransformError::Kind::cancelled) return;
    Diagnostics::engine.error(
        engineLog::rewriteFailed(rawValue(provider), withoutDraft(error.message(), draft)));
}

// One run of the engine's body on its worker thread; the only producer of its stream.
class RewriteRun {
public:
    // The request, the fallback reason and the detector are held by reference, so they must
    // outlive the run; rewrite() keeps them alive in its closure.
    RewriteRun(RewriteStream::Producer out, const TransformRequest& request,
               std::shared_ptr<const RewriteProvider> primary,
               std::shared_ptr<const RewriteProvider> fallback,
               const std::optional<TransformError>& fallbackUnavailable,
               const LanguageDetecting& detector)
        : out_(std::move(out)),
          request_(request),
          primary_(std::move(primary)),
          fallback_(std::move(fallback)),
          fallbackUnavailable_(fallbackUnavailable),
          detector_(detector),
          answerLimit_(RewriteEngine::answerLimit(request.text.size())) {}

    void run() {
        // Checked before any provider is involved, and failed directly, since a fallback would
        // lack the language just the same.
        if (request_.tone.needsTargetLanguage && !request_.targetLanguage)
            return fail(TransformError::targetLanguageMissing());
        // Must come before checkPrimary(), because the character limits depend on the detected
        // language.
        detected_ = detector_.detect(request_.text);
        if (auto failure = checkPrimary()) return fallbackPath(std::move(*failure));
        runPrimary();
    }

private:
    // Only failed leads to a retry, a fallback or an error. Abandoned means that the consumer
    // stopped listening, so nothing more is sent.
    enum class End { succeeded, failed, abandoned };
    struct Attempt {
        End end;
        ProviderError error;
    };

    // Steps 3 to 5: availability, language gate, length limit.
    std::optional<TransformError> checkPrimary() {
        const ProviderAvailability availability = primary_->availability();
        if (!availability.isAvailable())
            return TransformError::modelUnavailable(*availability.unavailableReason);
        const auto decision =
            LanguageGate::decide(request_, primary_->supportedLanguages(), detector_);
        if (decision.kind == LanguageGate::Decision::Kind::requiresCloud)
            return TransformError::languageNotSupportedOnDevice(*decision.language);
        const std::optional<int> limit = primary_->characterLimit(detectedCode());
        // A text exactly at the limit passes. A provider without a limit skips the count here.
        if (limit && *limit < characterCount())
            return TransformError::textTooLong(*limit, characterCount(), primary_->id());
        return std::nullopt;
    }

    void runPrimary() {
        // A refused first attempt may already have sent partial text; the second announces its
        // provider again with providerStarted and begins from empty text.
        Attempt attempt = this->attempt(*primary_, false);
        if (attempt.end != End::failed) return;
        if (attempt.error.kind == ProviderError::Kind::guardrail) {
            attempt = this->attempt(*primary_, true);
            if (attempt.end != End::failed) return;
            // Two refusals in a row go to the fallback. If the second attempt fails in another
            // way, that newer error is the one handled below.
            if (attempt.error.kind == ProviderError::Kind::guardrail)
                return fallbackPath(TransformError::guardrailRefused(primary_->id()));
        }
        // A cancelled rewrite must not start again on the fallback.
        if (attempt.error.kind == ProviderError::Kind::cancelled)
            return fail(TransformError::cancelled());
        fallbackPath(mapped(attempt.error, primary_->id()));
    }

    void fallbackPath(TransformError failure) {
        // If the engine was given a reason why there is no usable fallback, that reason is
        // reported in place of the primary's failure; otherwise the original failure stands.
        if (!fallback_ || !fallback_->availability().isAvailable())
            return fail(fallbackUnavailable_.value_or(std::move(failure)));
        // The fallback gets a single attempt with the plain opening, so a guardrail refusal here
        // is final.
        const Attempt attempt = this->attempt(*fallback_, false);
        if (attempt.end == End::failed) fail(mapped(attempt.error, fallback_->id()));
    }

    // Every text the attempt hands on is read without control characters, whatever the back
    // end sent. An answer that outgrows the limit is a runaway: the provider's stream is
    // dropped on return, which stops its transfer or child process.
    Attempt attempt(const RewriteProvider& provider, bool reframed) {
        // Recorded before streaming, so that fail() journals the provider that was tried last.
        lastProvider_ = provider.id();
        if (!out_.yield(RewriteEvent::providerStarted(provider.id()))) return {End::abandoned, {}};
        ProviderStream stream = provider.stream(request_, reframed);
        TextSoFar last;
        for (;;) {
            auto event = stream.next(out_.stopToken());
            if (auto* text = std::get_if<0>(&event)) {
                // Each event carries the whole text so far, so its size is the size of the answer
                // and no running total is needed. The raw text is measured, before control
                // characters are removed.
                if (text->size() > answerLimit_) return {End::failed, ProviderError::cutShort()};
                last = text->withoutControlCharacters();
                if (!out_.yield(RewriteEvent::partial(last))) return {End::abandoned, {}};
            } else if (auto* error = std::get_if<2>(&event)) {
                return {End::failed, std::move(*error)};
            } else {
                // The stream can also end because of the stop token; without this check, a
                // half-finished text would be sent as completed.
                if (out_.isCancelled()) return {End::abandoned, {}};
                // The completed text is the last partial, or empty if the provider ended without
                // sending any.
                out_.yield(RewriteEvent::completed(std::move(last)));
                return {End::succeeded, {}};
            }
        }
    }

    void fail(TransformError error) {
        // Logged first, because the next line moves the error away.
        logFailure(error, lastProvider_, request_.text);
        out_.fail(std::move(error));
    }

    TransformError mapped(const ProviderError& error, ProviderID id) {
        switch (error.kind) {
            case ProviderError::Kind::unavailable:
                return TransformError::modelUnavailable(error.reason);
            case ProviderError::Kind::transport:
                return TransformError::providerFailed(id, error.message);
            case ProviderError::Kind::rateLimited:
                // The provider's own message is replaced by the engine's fixed one.
                return TransformError::providerFailed(id, std::string(RewriteEngine::busyMessage));
            case ProviderError::Kind::contextWindowExceeded:
                // The provider names no limit with this error, so the reported figure is worked
                // out from the detected language.
                return TransformError::textTooLong(TokenBudget::characterLimit(detectedCode()),
                                                   characterCount(), id);
            case ProviderError::Kind::cutShort:
                return TransformError::rewriteCutShort(id);
            case ProviderError::Kind::guardrail:
                return TransformError::guardrailRefused(id);
            case ProviderError::Kind::cancelled:
                return TransformError::cancelled();
        }
        return TransformError::cancelled();
    }

    std::optional<std::string> detectedCode() const {
        if (!detected_) return std::nullopt;
        return detected_->rawValue();
    }

    // Counts graphemes, not bytes, on first need and keeps the result, as several checks and
    // errors may ask for it.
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
    std::size_t answerLimit_;
    // Starts as the primary, so failures before any attempt are journalled under it. primary_ has
    // to stay declared above this member, since members are initialized in declaration order.
    ProviderID lastProvider_ = primary_->id();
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

// The limit grows with the draft between a floor and a ceiling: for an empty draft the product is
// zero and the floor applies, while the ceiling wins over both.
std::size_t RewriteEngine::answerLimit(std::size_t draftBytes) {
    return std::min(largestAnswerBytes,
                    std::max(smallestAnswerLimitBytes, answerBytesPerDraftByte * draftBytes));
}

RewriteStream RewriteEngine::rewrite(const TransformRequest& request) const {
    // Engine and request are captured by value, so the worker does not depend on the caller's
    // objects. The producer is passed to the run as a copy, which leaves this one usable in the
    // handler.
    return RewriteStream::run([engine = *this, request](RewriteStream::Producer out) {
        try {
            RewriteRun(out, request, engine.primary_, engine.fallback_, engine.fallbackUnavailable_,
                       *engine.detector_)
                .run();
        } catch (const std::exception& error) {
            // A back end that broke its contract by throwing: reported like any foreign error.
            auto failure =
                TransformError::providerFailed(ProviderID::foundationModels, error.what());
            logFailure(failure, ProviderID::foundationModels, request.text);
            out.fail(std::move(failure));
        }
    });
}

}  // namespace tone
