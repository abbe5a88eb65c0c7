#pragma once
// Reverting a replacement from the undo token its strategy recorded.

#include "ToneCapture/PasteboardStrategies.h"

namespace tone {

enum class UndoOutcome { reverted, failed };

std::string_view rawValue(UndoOutcome outcome);
std::optional<UndoOutcome> undoOutcomeFromRawValue(std::string_view raw);

struct UndoCoordinator {
    std::shared_ptr<AXWriting> writer;
    std::shared_ptr<KeystrokeSynthesizing> synthesizer;
    ActivateFunction activate;
    FrontmostBundleIdentifierFunction frontmostBundleIdentifier;
    AsyncSleep sleep;
    double activationPollInterval = 0.02;
    int activationPollAttempts = 15;

    /// Never fails: every failure is `failed`.
    QCoro::Task<UndoOutcome> undo(UndoToken token) const;
    QCoro::Task<bool> waitUntilFrontmost(std::optional<CaptureContext> source) const;
};

}  // namespace tone
