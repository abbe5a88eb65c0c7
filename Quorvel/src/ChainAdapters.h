#pragma once
// The lion's capture and replacement chains: accessibility first, then a synthesized copy or
// paste (never into a terminal), and the clipboard last. Strategies are built afresh per call.

#include "ToneCapture/SystemAXTarget.h"
#include "ToneCapture/Workspace.h"
#include "ToneUI/lion/SelectionAccess.h"

#include <memory>

namespace tone {

/// The delays of the two chains, in seconds.
struct ChainTimings {
    double settleDelay = 0.12;
    double activationPollInterval = 0.02;
    int activationPollAttempts = 15;
};

class ChainCapturer final : public SelectionCapturing {
public:
    ChainCapturer(std::shared_ptr<SystemAXTarget> target, std::shared_ptr<Workspace> workspace,
                  AsyncSleep sleep = eventLoopSleep, ChainTimings timings = {});
    QCoro::Task<CaptureOutcome> capture() override;

private:
    std::shared_ptr<SystemAXTarget> target_;
    std::shared_ptr<Workspace> workspace_;
    AsyncSleep sleep_;
    ChainTimings timings_;
};

class ChainReplacer final : public SelectionReplacing {
public:
    ChainReplacer(std::shared_ptr<SystemAXTarget> target, std::shared_ptr<Workspace> workspace,
                  AsyncSleep sleep = eventLoopSleep, ChainTimings timings = {});
    QCoro::Task<ReplacementOutcome> replace(std::string text, CapturedSelection selection) override;
    SelectionCheck stillSelected(const CapturedSelection& selection) override;
    void copyToClipboard(const std::string& text) override;

private:
    std::shared_ptr<SystemAXTarget> target_;
    std::shared_ptr<Workspace> workspace_;
    AsyncSleep sleep_;
    ChainTimings timings_;
};

}  // namespace tone
