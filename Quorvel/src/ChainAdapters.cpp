/*
 * Wires the accessibility target, the workspace and the sleep function into strategy lists, one to
 * read the selection and one to write it back, and hands each list to a coordinator that lives for
 * one call. The closures over the workspace answer with nothing, or false, when it is null. The
 * adapters keep no record of a capture, so a replacement knows it only through the selection
 * passed in.
 */
#include "ChainAdapters.h"

#include "ToneCapture/PasteboardStrategies.h"

namespace tone {
namespace {

FrontmostContextFunction frontmostContext(const std::shared_ptr<Workspace>& workspace) {
    return [workspace]() -> std::optional<CaptureContext> {
        return workspace ? workspace->frontmostContext() : std::nullopt;
    };
}

// The synthesizer is told when the focus is a terminal widget, where Ctrl+C and Ctrl+V signal
// processes instead of copying and pasting.
std::shared_ptr<KeystrokeSynthesizing> synthesizer(const std::shared_ptr<SystemAXTarget>& target,
                                                   const std::shared_ptr<Workspace>& workspace,
                                                   AsyncSleep sleep) {
    // The weak pointer keeps the synthesizer from extending the target's life; once the target is
    // gone, the focus counts as not being a terminal.
    std::weak_ptr<SystemAXTarget> weak = target;
    return makeXTestKeystrokeSynthesizer(workspace, std::move(sleep), {}, [weak] {
        auto strong = weak.lock();
        return strong && strong->focusIsTerminal();
    });
}

}  // namespace

ChainCapturer::ChainCapturer(std::shared_ptr<SystemAXTarget> target,
                             std::shared_ptr<Workspace> workspace, AsyncSleep sleep,
                             ChainTimings timings)
    : target_(std::move(target)),
      workspace_(std::move(workspace)),
      sleep_(std::move(sleep)),
      timings_(timings) {}

QCoro::Task<CaptureOutcome> ChainCapturer::capture() {
    const CaptureCoordinator coordinator{{
        std::make_shared<AXCaptureStrategy>(target_, frontmostContext(workspace_)),
        std::make_shared<PasteboardCaptureStrategy>(
            synthesizer(target_, workspace_, sleep_), makeClipboardPasteboard(),
            frontmostContext(workspace_), timings_.settleDelay, sleep_),
    }};
    // Awaited here instead of handing back the inner task, because the coordinator sits in this
    // coroutine's frame and has to outlast the capture.
    co_return co_await coordinator.capture();
}

ChainReplacer::ChainReplacer(std::shared_ptr<SystemAXTarget> target,
                             std::shared_ptr<Workspace> workspace, AsyncSleep sleep,
                             ChainTimings timings)
    : target_(std::move(target)),
      workspace_(std::move(workspace)),
      sleep_(std::move(sleep)),
      timings_(timings) {}

QCoro::Task<ReplacementOutcome> ChainReplacer::replace(std::string text,
                                                       CapturedSelection selection) {
    auto board = makeClipboardPasteboard();
    // A local copy lets the closures below share ownership of the workspace without capturing
    // this.
    auto workspace = workspace_;
    // With the default timings, 15 polls spaced 0.02 seconds apart give the activated application
    // about 0.3 seconds to come to the front.
    auto paste = std::make_shared<PasteReplaceStrategy>(
        synthesizer(target_, workspace_, sleep_), board,
        [workspace](const std::optional<CaptureContext>& context) {
            return workspace && workspace->activateApplication(context);
        },
        [workspace]() -> std::optional<std::string> {
            return workspace ? workspace->frontmostBundleIdentifier() : std::nullopt;
        },
        timings_.settleDelay, timings_.activationPollInterval, timings_.activationPollAttempts,
        sleep_);
    // Not a constructor argument, so it has to be set before the coordinator runs the strategy.
    paste->readField = makeAtspiFieldText(target_);
    // The paste strategy and the copy callback share one board, which both keep alive through
    // their own references.
    const ReplacementCoordinator coordinator{
        {std::make_shared<AXReplaceStrategy>(target_, target_), paste},
        [board](const std::string& value) { copyTextKeepingOtherFormats(*board, value); }};
    co_return co_await coordinator.replace(std::move(text), std::move(selection));
}

// Synchronous, unlike replace: the check is built and run within this call, and the frontmost
// application is looked up when the check asks for it.
SelectionCheck ChainReplacer::stillSelected(const CapturedSelection& selection) {
    auto workspace = workspace_;
    const auto check = makeCurrentSelectionCheck(target_, [workspace] {
        return workspace ? workspace->frontmostBundleIdentifier() : std::nullopt;
    });
    return check(selection);
}

void ChainReplacer::copyToClipboard(const std::string& text) {
    copyTextKeepingOtherFormats(*makeClipboardPasteboard(), text);
}

}  // namespace tone
