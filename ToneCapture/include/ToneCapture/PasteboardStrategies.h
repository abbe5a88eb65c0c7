#pragma once
// The second strategy of each chain: a synthesized copy or paste with the clipboard saved
// before and put back after.

#include "ToneCapture/AXStrategies.h"
#include "ToneCapture/Async.h"
#include "ToneCapture/Pasteboard.h"

namespace tone {

using ActivateFunction = std::function<bool(const std::optional<CaptureContext>&)>;
using FrontmostBundleIdentifierFunction = std::function<std::optional<std::string>()>;

/// Whether the target's selection is still exactly the captured text.
enum class SelectionCheck { unchanged, changed, unknown };
using SelectionCheckFunction = std::function<SelectionCheck(const CapturedSelection&)>;

/// Asks the accessibility reader: the element that held the selection, else the focused
/// element. `unknown` where accessibility shows no selection of a pasteboard capture (an
/// application without accessibility) or a read fails.
SelectionCheckFunction makeAccessibilitySelectionCheck(std::shared_ptr<AXReading> reader);
/// The check made before anything is written back: the selection's application is still in
/// front, the field that held it still has the focus, and it still selects exactly the
/// captured text. `unknown` where accessibility cannot tell (as above).
SelectionCheckFunction makeCurrentSelectionCheck(
    std::shared_ptr<AXReading> reader, FrontmostBundleIdentifierFunction frontmostBundleIdentifier);
/// What the focused field shows, read before a paste and after it: the field's whole text and
/// the text before the caret in the paragraph that holds it, as the capture path reads text.
struct FieldText {
    std::string content;
    std::string beforeCaret;
    bool operator==(const FieldText&) const = default;
};
/// Nothing when the field cannot be read.
using FieldTextFunction = std::function<std::optional<FieldText>()>;

/// What the focused field shows of a paste.
enum class PasteCheck { shown, notShown, unknown };

/// `shown` when the text before the caret ends with the pasted text's last line (line-break
/// forms alike); `notShown` only when the field's text is still exactly what it was before the
/// paste; `unknown` otherwise, and when the field cannot be read now.
PasteCheck judgePaste(const std::string& pasted, const std::optional<FieldText>& before,
                      const std::optional<FieldText>& now);

/// The clipboard writer of the replacement chain: the text replaces every text form on the
/// clipboard, the user's other formats (an application's own data, images) stay.
void copyTextKeepingOtherFormats(Pasteboard& board, const std::string& text);

/// The text form a field most likely holds: a form that differs from the first only by CRLF
/// line breaks is preferred (mousepad serves text/plain;charset=utf-8 with CRLF and
/// UTF8_STRING with LF). `forms` in the clipboard's order of preference, absent ones skipped.
std::optional<std::string> preferredTextForm(const std::vector<std::optional<std::string>>& forms);

struct PasteboardCaptureStrategy final : TextCapturing {
    std::shared_ptr<KeystrokeSynthesizing> synthesizer;
    std::shared_ptr<Pasteboard> board;
    FrontmostContextFunction frontmostApp;
    double settleDelay = 0.12;
    AsyncSleep sleep;

    PasteboardCaptureStrategy(std::shared_ptr<KeystrokeSynthesizing> synthesizer, std::shared_ptr<Pasteboard> board,
                              FrontmostContextFunction frontmostApp, double settleDelay, AsyncSleep sleep);
    std::string name() const override { return "pasteboard"; }
    QCoro::Task<CaptureAnswer> capture() override;
};

struct PasteReplaceStrategy final : TextReplacing {
    std::shared_ptr<KeystrokeSynthesizing> synthesizer;
    std::shared_ptr<Pasteboard> board;
    ActivateFunction activate;
    FrontmostBundleIdentifierFunction frontmostBundleIdentifier;
    double settleDelay = 0.12;
    double activationPollInterval = 0.02;
    int activationPollAttempts = 15;
    AsyncSleep sleep;
    /// X11 pastes fetch the clipboard asynchronously: the old clipboard comes back only after
    /// the target asked for the text, checked this often, for at most `pasteRequestTimeout`,
    /// and then asked nothing more for `settleDelay` (again for at most `pasteRequestTimeout`).
    double pasteRequestPollInterval = 0.01;
    double pasteRequestTimeout = 1.0;
    /// Asked right before the paste: a selection that `changed` since the capture is left
    /// alone (the chain then puts the rewrite on the clipboard). Empty asks nothing.
    SelectionCheckFunction selectionCheck;
    /// What the field shows (a read-only field fetches the clipboard and inserts nothing): read
    /// once before the clipboard is taken, then after the paste every `pasteCheckInterval`
    /// until it shows the paste (judgePaste), for at most `pasteCheckTimeout` of wall time on
    /// `clock`; a field that still shows exactly what it showed before leaves the rewrite to
    /// the clipboard. Empty trusts the fetch.
    FieldTextFunction readField;
    double pasteCheckInterval = 0.02;
    double pasteCheckTimeout = 0.5;
    MonotonicClock clock = monotonicSeconds;

    PasteReplaceStrategy(std::shared_ptr<KeystrokeSynthesizing> synthesizer, std::shared_ptr<Pasteboard> board,
                         ActivateFunction activate, FrontmostBundleIdentifierFunction frontmostBundleIdentifier,
                         double settleDelay, double activationPollInterval, int activationPollAttempts,
                         AsyncSleep sleep);
    std::string name() const override { return "paste"; }
    QCoro::Task<ReplacementAnswer> replace(std::string text, CapturedSelection selection) override;
    QCoro::Task<bool> waitUntilFrontmost(std::optional<CaptureContext> source);

private:
    QCoro::Task<bool> waitForPasteRequest(long requestsBefore);
    QCoro::Task<> waitUntilFetchesStop();
    bool stillFrontmost(const std::optional<CaptureContext>& source) const;
    QCoro::Task<bool> pasteConfirmed(const std::string& text,
                                     const std::optional<FieldText>& before);
};

}  // namespace tone
