#pragma once
// The second strategy of each chain: a synthesized copy or paste with the clipboard saved
// before and put back after.

#include "ToneCapture/AXStrategies.h"
#include "ToneCapture/Async.h"
#include "ToneCapture/Pasteboard.h"

namespace tone {

using ActivateFunction = std::function<bool(const std::optional<CaptureContext>&)>;
using FrontmostBundleIdentifierFunction = std::function<std::optional<std::string>()>;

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
    /// the target asked for the text, checked this often, for at most `pasteRequestTimeout`.
    double pasteRequestPollInterval = 0.01;
    double pasteRequestTimeout = 1.0;

    PasteReplaceStrategy(std::shared_ptr<KeystrokeSynthesizing> synthesizer, std::shared_ptr<Pasteboard> board,
                         ActivateFunction activate, FrontmostBundleIdentifierFunction frontmostBundleIdentifier,
                         double settleDelay, double activationPollInterval, int activationPollAttempts,
                         AsyncSleep sleep);
    std::string name() const override { return "paste"; }
    QCoro::Task<ReplacementAnswer> replace(std::string text, CapturedSelection selection) override;
    QCoro::Task<bool> waitUntilFrontmost(std::optional<CaptureContext> source);

private:
    QCoro::Task<bool> waitForPasteRequest(long requestsBefore);
};

}  // namespace tone
