#pragma once
// Reading and writing the focused text of other applications through AT-SPI 2.
// Never calls into this process's own accessibility objects (process id checked first), and
// every call is bounded by a time-out so that a hung application cannot freeze us.

#include "ToneCapture/AXAccess.h"
#include "ToneCapture/PasteboardStrategies.h"
#include "ToneCapture/SelectionMonitor.h"
#include "ToneCapture/Workspace.h"

#include <functional>
#include <memory>

namespace tone {

struct AtspiOptions {
    /// Bound of every AT-SPI call, in milliseconds.
    int callTimeoutMs = 500;
    /// Bound of a call to an application that is still starting, in milliseconds.
    int startupTimeoutMs = 2000;
    /// Bound of a call that a toolkit is known never to answer (GTK 4's AddSelection), in milliseconds.
    int unansweredCallTimeoutMs = 60;
    /// Most elements visited while looking for the focused one.
    int searchLimit = 5000;
};

class SystemAXTarget : public AXReading, public AXWriting {
public:
    /// `isTrusted` is the accessibility permission: without it every call is `accessibilityDenied`.
    SystemAXTarget(std::function<bool()> isTrusted, std::shared_ptr<Workspace> workspace, AtspiOptions options = {});
    ~SystemAXTarget() override;

    Result<std::optional<AXElement>, CaptureError> focusedElement() override;
    Result<std::optional<std::string>, CaptureError> selectedText(const std::optional<AXElement>& element) override;
    Result<std::optional<QRectF>, CaptureError> selectionBounds(const std::optional<AXElement>& element) override;
    Result<std::optional<AXFieldSignature>, CaptureError> fieldSignature(const std::optional<AXElement>& element) override;

    Result<bool, CaptureError> setSelectedText(const std::string& text, const AXElement& element) override;
    Result<std::optional<TextRange>, CaptureError> selectedRange(const AXElement& element) override;
    Result<bool, CaptureError> setSelectedRange(long location, long length, const AXElement& element) override;
    TextOffsetUnit offsetUnit(const AXElement& element) override;

    /// True when the focused element is a terminal widget (also one embedded in another
    /// application), which must get no synthesized keystrokes.
    bool focusIsTerminal();

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// What the focused field shows, for the paste strategy's check; nothing for a password
/// field and for a field that cannot be read.
FieldTextFunction makeAtspiFieldText(std::shared_ptr<SystemAXTarget> target);

/// Selection changes as AT-SPI "object:text-selection-changed" events, delivered on the Qt
/// main loop, and activations from the workspace.
std::shared_ptr<SelectionObserving> makeAtspiSelectionObserving(std::shared_ptr<Workspace> workspace);

}  // namespace tone
