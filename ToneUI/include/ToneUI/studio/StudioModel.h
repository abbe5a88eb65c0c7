#pragma once
// One opening of the studio without a window: the selected text and the tone meter's reading
// of it, the draft the user sees and edits, the attempts so far, and the addressee, tone and
// target language of the next rewrite. Every rewrite goes through the rewrite session the lion
// shares, so the newest request wins across both.
//
// Only the outcome of the model's own newest request reaches `result`: an older request that
// ends later neither hides a newer failure nor ends the spinner of a rewrite still streaming.
//
// Bound to the main thread. Always owned through the shared pointer `make` returns: a rewrite
// still running holds the model until it ends, and the last owner hands the QObject to the
// event loop for deletion.

#include "ToneAnalysis/ToneVerdict.h"
#include "ToneCore/ContextDecision.h"
#include "ToneCore/ConversationContext.h"
#include "ToneCore/Role.h"
#include "ToneCore/Tone.h"
#include "ToneCore/TransformRequest.h"
#include "ToneEngine/TransformError.h"
#include "ToneUI/lion/RewriteRationale.h"
#include "ToneUI/lion/RewriteSession.h"
#include "ToneUI/lion/RiskGauge.h"
#include "ToneUI/studio/AttemptHistory.h"

#include <QCoroTask>
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tone {

class StudioResult {
public:
    struct Failed {
        TransformError error;
        bool operator==(const Failed&) const = default;
    };
    struct Generating {
        bool operator==(const Generating&) const = default;
    };
    struct Ready {
        bool operator==(const Ready&) const = default;
    };

    static StudioResult failed(TransformError error) {
        return StudioResult(Failed{std::move(error)});
    }
    static StudioResult generating() { return StudioResult(Generating{}); }
    static StudioResult ready() { return StudioResult(Ready{}); }

    const Failed* asFailed() const { return std::get_if<Failed>(&value_); }
    bool isGenerating() const { return std::holds_alternative<Generating>(value_); }
    bool isReady() const { return std::holds_alternative<Ready>(value_); }

    bool operator==(const StudioResult&) const = default;

private:
    explicit StudioResult(std::variant<Failed, Generating, Ready> value)
        : value_(std::move(value)) {}
    std::variant<Failed, Generating, Ready> value_;
};

class StudioModel : public QObject {
    Q_OBJECT
    struct Private {};

public:
    /// Measures a text for the tone meter; none when it cannot.
    using Analyze = std::function<QCoro::Task<std::optional<ToneVerdict>>(std::string)>;

    struct Arguments {
        std::shared_ptr<RewriteSession> session;
        Analyze analyze;
        std::string original;
        std::optional<CaptureContext> source;
        /// The starting tone; a seed's tone takes its place.
        Tone tone;
        std::optional<Rewrite> seed;
        std::optional<ConversationContext> capturedContext;
        std::optional<ContextDecision> contextRefusal;
    };

    static std::shared_ptr<StudioModel> make(Arguments arguments);
    StudioModel(Private, Arguments arguments);

    const std::string& original() const { return original_; }
    const RiskState& risk() const { return risk_; }
    const StudioResult& result() const { return result_; }
    const std::string& draft() const { return draft_; }
    const AttemptHistory& attempts() const { return attempts_; }
    bool isDraftDirty() const { return isDraftDirty_; }
    const std::optional<Role>& role() const { return role_; }
    const Tone& tone() const { return tone_; }
    const std::optional<LanguageCode>& targetLanguage() const { return targetLanguage_; }
    const std::optional<CaptureContext>& source() const { return source_; }
    const std::optional<Rewrite>& seed() const { return seed_; }
    const std::optional<ConversationContext>& capturedContext() const { return capturedContext_; }
    const std::optional<ContextDecision>& contextRefusal() const { return contextRefusal_; }
    bool isContextDropped() const { return isContextDropped_; }

    /// The conversation the next request carries: none once dropped.
    std::optional<ConversationContext> effectiveContext() const;
    /// The request `regenerate()` would send now.
    TransformRequest currentRequest() const;
    /// What the next rewrite will send, as label and value rows.
    std::vector<RewriteRationale::Row> rationale() const;

    /// Once, after the window is shown: the first draft (the seed, or a rewrite) and the
    /// measurement of the selected text, interleaved.
    QCoro::Task<> start();
    /// One rewrite of the original with the current choices.
    QCoro::Task<> regenerate();
    /// Sets the choice, empties the attempts, and rewrites unless the draft was edited.
    QCoro::Task<> chooseRole(std::optional<Role> role);
    QCoro::Task<> chooseTone(Tone tone);
    QCoro::Task<> chooseTargetLanguage(std::optional<LanguageCode> language);

    /// A change the user typed.
    void editDraft(std::string text);
    void showPreviousAttempt();
    void showNextAttempt();
    void applyCurrentAttempt();
    void dropContext();

Q_SIGNALS:
    void riskChanged();
    void resultChanged();
    void draftChanged();
    void attemptsChanged();
    void draftDirtyChanged();
    void roleChanged();
    void toneChanged();
    void targetLanguageChanged();
    void contextDroppedChanged();

private:
    QCoro::Task<> measure();
    QCoro::Task<> afterChoice();
    void setRisk(RiskState risk);
    void setResult(StudioResult result);
    void setDraft(std::string draft);
    void setDraftDirty(bool dirty);
    void mutateAttempts(const std::function<void(AttemptHistory&)>& change);

    std::string original_;
    RiskState risk_ = RiskState::measuring();
    StudioResult result_ = StudioResult::ready();
    std::string draft_;
    AttemptHistory attempts_;
    bool isDraftDirty_ = false;
    std::optional<Role> role_;
    Tone tone_;
    std::optional<LanguageCode> targetLanguage_;
    std::shared_ptr<RewriteSession> session_;
    Analyze analyze_;
    std::optional<CaptureContext> source_;
    std::optional<Rewrite> seed_;
    std::optional<ConversationContext> capturedContext_;
    std::optional<ContextDecision> contextRefusal_;
    bool isContextDropped_ = false;
    std::shared_ptr<StudioModel> shared() const { return self_.lock(); }
    std::weak_ptr<StudioModel> self_;
    /// Counts this model's rewrite requests; the highest is the newest.
    std::uint64_t requests_ = 0;
};

}  // namespace tone
