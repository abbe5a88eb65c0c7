#pragma once
// One rewrite from the lion's menu end to end: capture the selection again, wait a little for
// the conversation context, rewrite through the shared session, write the text back, record
// the history and say what the lion should show. Also reads the context when the menu opens,
// hands the studio its starting point and writes the studio's text back.

#include "ToneCapture/WindowSnapshot.h"
#include "ToneCore/ContextDecision.h"
#include "ToneEngine/TransformError.h"
#include "ToneStorage/HistoryStore.h"
#include "ToneUI/lion/ContextSession.h"
#include "ToneUI/lion/LionMenu.h"
#include "ToneUI/lion/Receipts.h"
#include "ToneUI/lion/RewriteSession.h"
#include "ToneUI/lion/SelectionAccess.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace tone {

/// What a lion rewrite leads to.
class ApplyResult {
public:
    struct Receipt {
        ReceiptState receipt;
        bool operator==(const Receipt&) const = default;
    };
    struct Failed {
        TransformError error;
        bool operator==(const Failed&) const = default;
    };
    struct Done {
        bool operator==(const Done&) const = default;
    };
    struct PermissionNeeded {
        bool operator==(const PermissionNeeded&) const = default;
    };
    struct Silent {
        bool operator==(const Silent&) const = default;
    };
    using Value = std::variant<Receipt, Failed, Done, PermissionNeeded, Silent>;

    static ApplyResult receipt(ReceiptState receipt) { return ApplyResult(Receipt{receipt}); }
    static ApplyResult failed(TransformError error) {
        return ApplyResult(Failed{std::move(error)});
    }
    static ApplyResult done() { return ApplyResult(Done{}); }
    static ApplyResult permissionNeeded() { return ApplyResult(PermissionNeeded{}); }
    static ApplyResult silent() { return ApplyResult(Silent{}); }

    const Value& value() const { return value_; }
    const Receipt* asReceipt() const { return std::get_if<Receipt>(&value_); }
    const Failed* asFailed() const { return std::get_if<Failed>(&value_); }
    bool isDone() const { return std::holds_alternative<Done>(value_); }
    bool isPermissionNeeded() const { return std::holds_alternative<PermissionNeeded>(value_); }
    bool isSilent() const { return std::holds_alternative<Silent>(value_); }

    bool operator==(const ApplyResult&) const = default;

private:
    explicit ApplyResult(Value value) : value_(std::move(value)) {}
    Value value_;
};

/// What the lion hands the studio.
struct StudioContext {
    CapturedSelection selection;
    std::optional<Rewrite> seed;
    std::optional<ConversationContext> context;
    std::optional<ContextDecision> contextRefusal;
};

/// Bound to the main thread.
class LionCoordinator {
public:
    using HistoryEnabled = std::function<bool()>;
    using Now = std::function<std::chrono::system_clock::time_point()>;
    using Completion = std::function<void()>;

    /// The text of a rewrite that came back empty.
    static constexpr std::string_view emptyRewriteMessage =
        "The engine returned no text. Your selection was left as it was.";

    LionCoordinator(std::shared_ptr<SelectionCapturing> capturer,
                    std::shared_ptr<SelectionReplacing> replacer,
                    std::shared_ptr<RewriteSession> session, std::shared_ptr<HistoryStore> history,
                    HistoryEnabled historyEnabled, Now now,
                    std::shared_ptr<WindowSnapshotting> snapshotter,
                    std::shared_ptr<ContextSession> contextSession, Completion onRewriteCompleted);

    /// One lion rewrite for a menu row. Whatever it writes back goes only over the selection
    /// it was made from; where that is no longer the selection, the rewrite is left on the
    /// clipboard with the clipboard receipt.
    QCoro::Task<ApplyResult> rewrite(LionMenuRow row);
    /// Cancels the lion rewrite in flight (Escape while the lion works): the engine's work
    /// stops, and nothing is written back or recorded.
    void cancelRewrite();
    /// Reads the conversation when the decision allows it (the menu's first opening).
    QCoro::Task<> prepareContext(ContextDecision decision);
    /// The studio's starting point, or none when there is no selection to work on. The
    /// selection is captured afresh; the remembered rewrite is its seed only when that is
    /// the same text in the same application as the remembered selection.
    QCoro::Task<std::optional<StudioContext>> studioContext();
    /// Writes the studio's text over the remembered selection when it is still the selection:
    /// done, the clipboard receipt, failed (nothing was written or recorded), or silent
    /// without a remembered selection.
    QCoro::Task<ApplyResult> apply(std::string text, ToneID toneID);
    /// Drops the remembered selection and rewrite and resets the context reading.
    void forget();
    /// Resets the context reading and drops the remembered decision.
    void cancelContext();

    const std::optional<Rewrite>& lastRewrite() const { return lastRewrite_; }
    const std::optional<CapturedSelection>& lastSelection() const { return lastSelection_; }
    const std::optional<ContextDecision>& lastContextDecision() const {
        return lastContextDecision_;
    }
    bool isCapturing() const { return isCapturing_; }

private:
    QCoro::Task<std::optional<ConversationContext>> contextWithin(double seconds);
    QCoro::Task<ReplacementOutcome> writeBack(std::string text, CapturedSelection selection);
    void record(const ToneID& toneID, const CapturedSelection& selection,
                const std::string& rewritten);

    std::shared_ptr<SelectionCapturing> capturer_;
    std::shared_ptr<SelectionReplacing> replacer_;
    std::shared_ptr<RewriteSession> session_;
    std::shared_ptr<HistoryStore> history_;
    HistoryEnabled historyEnabled_;
    Now now_;
    std::shared_ptr<WindowSnapshotting> snapshotter_;
    std::shared_ptr<ContextSession> contextSession_;
    Completion onRewriteCompleted_;

    std::optional<Rewrite> lastRewrite_;
    std::optional<CapturedSelection> lastSelection_;
    std::optional<ContextDecision> lastContextDecision_;
    bool isCapturing_ = false;
    std::stop_source rewriteStop_;
};

}  // namespace tone
