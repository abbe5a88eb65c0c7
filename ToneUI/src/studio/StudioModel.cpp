/*
 * Holds the state of one rewrite and drives the session that fills its draft. A choice of role,
 * tone or language clears the attempts and, unless the user has edited the draft, starts a new
 * request; partial texts stream into the draft and the final one is recorded as an attempt.
 * Setters signal only real changes, while a mutation of the attempts signals each time. When
 * requests overlap, a counter lets the newest one alone decide the result.
 */
#include "ToneUI/studio/StudioModel.h"

#include "ToneUI/lion/MainThread.h"

namespace tone {

std::shared_ptr<StudioModel> StudioModel::make(Arguments arguments) {
    // The last owner may be a task of the model's own or one of its signal handlers: the
    // QObject is deleted from the event loop, never inside them.
    std::shared_ptr<StudioModel> model(new StudioModel(Private{}, std::move(arguments)),
                                       [](StudioModel* gone) { gone->deleteLater(); });
    model->self_ = model;
    return model;
}

// Members are initialized in declaration order, so tone_ has to be declared before seed_: it reads
// the seed that seed_ then moves away.
StudioModel::StudioModel(Private, Arguments arguments)
    : original_(std::move(arguments.original)),
      tone_(arguments.seed ? arguments.seed->tone : std::move(arguments.tone)),
      session_(std::move(arguments.session)),
      analyze_(std::move(arguments.analyze)),
      source_(std::move(arguments.source)),
      seed_(std::move(arguments.seed)),
      capturedContext_(std::move(arguments.capturedContext)),
      contextRefusal_(std::move(arguments.contextRefusal)) {}

std::optional<ConversationContext> StudioModel::effectiveContext() const {
    if (isContextDropped_) return std::nullopt;
    return capturedContext_;
}

TransformRequest StudioModel::currentRequest() const {
    TransformRequest request;
    request.text = original_;
    request.tone = tone_;
    request.targetLanguage = targetLanguage_;
    request.role = role_;
    request.source = source_;
    request.context = effectiveContext();
    return request;
}

// Dropping the context withholds the refusal reason as well, not just the context itself.
std::vector<RewriteRationale::Row> StudioModel::rationale() const {
    return RewriteRationale::rows(currentRequest(),
                                  isContextDropped_ ? std::nullopt : contextRefusal_);
}

// A seed becomes the draft and the first attempt without any request; otherwise a rewrite is
// requested. The risk is measured alongside in both cases.
QCoro::Task<> StudioModel::start() {
    TONE_ASSERT_MAIN_THREAD();
    auto self = shared();
    if (seed_) {
        setDraft(seed_->text);
        mutateAttempts([&](AttemptHistory& attempts) { attempts.record(seed_->text); });
        setResult(StudioResult::ready());
    }
    // QCoro tasks start at once: the measurement runs up to its first wait here.
    auto measuring = measure();
    if (!seed_) co_await regenerate();
    // Awaited last, so start() ends only when both the rewrite and the measurement have.
    co_await std::move(measuring);
}

QCoro::Task<> StudioModel::measure() {
    auto self = shared();
    // Once a verdict or the unavailable state is set, another call returns here, so the original
    // is not measured twice.
    if (!risk_.isMeasuring() || !analyze_) co_return;
    const std::optional<ToneVerdict> verdict = co_await analyze_(original_);
    setRisk(verdict ? RiskState::known(*verdict) : RiskState::unavailable());
}

QCoro::Task<> StudioModel::regenerate() {
    TONE_ASSERT_MAIN_THREAD();
    auto self = shared();
    // If a second call raises the counter to 2 while the first one waits, the first resumes with 1
    // and leaves without touching draft, attempts or result.
    const std::uint64_t mine = ++requests_;
    setResult(StudioResult::generating());

    // Weak, so a handler kept by the session does not keep the model alive.
    std::weak_ptr<StudioModel> weak = self;
    // The handler is built outside the co_await expression: GCC 12 destroys a capturing
    // lambda written inside one twice (here: the weak pointer's count, then the model).
    RewriteSession::PartialHandler onPartial = [weak](const std::string& text) {
        if (auto model = weak.lock()) model->setDraft(text);
    };
    auto rewriting = session_->rewrite(currentRequest(), std::move(onPartial));
    const RewriteResult outcome = co_await std::move(rewriting);

    // An older request of this model ended after a newer one started: its outcome belongs
    // to nobody (the newer one decides the result).
    if (mine != requests_) co_return;
    if (outcome.ok()) {
        const std::string text = outcome.value().text;
        setDraft(text);
        // The final text has just overwritten anything typed during the request, so the edited
        // mark goes with it.
        setDraftDirty(false);
        mutateAttempts([&](AttemptHistory& attempts) { attempts.record(text); });
        setResult(StudioResult::ready());
    } else if (outcome.error().kind == TransformError::Kind::cancelled) {
        // Overtaken on the shared session (by the lion): nothing of this model runs any more.
        setResult(StudioResult::ready());
    } else {
        setResult(StudioResult::failed(outcome.error()));
    }
}

// Also runs when the same value is picked again, which makes a repeated pick ask for a fresh
// rewrite. An edited draft is left alone, and the choice then waits for the next request. The
// callers hold the shared pointer that keeps the model alive here.
QCoro::Task<> StudioModel::afterChoice() {
    mutateAttempts([](AttemptHistory& attempts) { attempts.reset(); });
    if (!isDraftDirty_) co_await regenerate();
}

QCoro::Task<> StudioModel::chooseRole(std::optional<Role> role) {
    auto self = shared();
    if (role_ != role) {
        // Stored before afterChoice(), because currentRequest() reads the member when the new
        // request is built.
        role_ = std::move(role);
        Q_EMIT roleChanged();
    }
    co_await afterChoice();
}

QCoro::Task<> StudioModel::chooseTone(Tone tone) {
    auto self = shared();
    if (tone_ != tone) {
        tone_ = std::move(tone);
        Q_EMIT toneChanged();
    }
    co_await afterChoice();
}

QCoro::Task<> StudioModel::chooseTargetLanguage(std::optional<LanguageCode> language) {
    auto self = shared();
    if (targetLanguage_ != language) {
        targetLanguage_ = std::move(language);
        Q_EMIT targetLanguageChanged();
    }
    co_await afterChoice();
}

// Clearing the attempts keeps the step buttons from overwriting the edit: with an empty list
// applyCurrentAttempt() returns without changing the draft.
void StudioModel::editDraft(std::string text) {
    setDraft(std::move(text));
    setDraftDirty(true);
    mutateAttempts([](AttemptHistory& attempts) { attempts.reset(); });
}

void StudioModel::applyCurrentAttempt() {
    const auto current = attempts_.current();
    if (!current) return;
    setDraft(*current);
    setDraftDirty(false);
}

// At the first attempt the step does nothing, yet that attempt is applied again and
// attemptsChanged is still emitted.
void StudioModel::showPreviousAttempt() {
    mutateAttempts([](AttemptHistory& attempts) { attempts.goBack(); });
    applyCurrentAttempt();
}

void StudioModel::showNextAttempt() {
    mutateAttempts([](AttemptHistory& attempts) { attempts.goForward(); });
    applyCurrentAttempt();
}

// Starts no request of its own; the next one is simply built without the context.
void StudioModel::dropContext() {
    if (isContextDropped_) return;
    isContextDropped_ = true;
    Q_EMIT contextDroppedChanged();
}

void StudioModel::setRisk(RiskState risk) {
    if (risk_ == risk) return;
    risk_ = std::move(risk);
    Q_EMIT riskChanged();
}

void StudioModel::setResult(StudioResult result) {
    if (result_ == result) return;
    result_ = std::move(result);
    Q_EMIT resultChanged();
}

void StudioModel::setDraft(std::string draft) {
    if (draft_ == draft) return;
    draft_ = std::move(draft);
    Q_EMIT draftChanged();
}

void StudioModel::setDraftDirty(bool dirty) {
    if (isDraftDirty_ == dirty) return;
    isDraftDirty_ = dirty;
    Q_EMIT draftDirtyChanged();
}

void StudioModel::mutateAttempts(const std::function<void(AttemptHistory&)>& change) {
    change(attempts_);
    Q_EMIT attemptsChanged();
}

}  // namespace tone
