#pragma once
// The lion's two ways into other applications; the shell implements them with its capture
// and replacement chains.

#include "ToneCapture/CaptureChain.h"
#include "ToneCapture/PasteboardStrategies.h"
#include "ToneCapture/ReplacementChain.h"

#include <QCoroTask>

#include <string>

namespace tone {

class SelectionCapturing {
public:
    virtual ~SelectionCapturing() = default;
    /// Reads the frontmost application's selection on the main thread; never throws.
    virtual QCoro::Task<CaptureOutcome> capture() = 0;
};

class SelectionReplacing {
public:
    virtual ~SelectionReplacing() = default;
    /// Writes `text` over the captured selection on the main thread; never throws.
    virtual QCoro::Task<ReplacementOutcome> replace(std::string text,
                                                    CapturedSelection selection) = 0;
    /// Whether the captured selection is still the selection: the same text in the same
    /// field of the same application; `unknown` where that cannot be read.
    virtual SelectionCheck stillSelected(const CapturedSelection& selection) = 0;
    /// Leaves the text on the clipboard, as the chain does when nothing else works.
    virtual void copyToClipboard(const std::string& text) = 0;
};

}  // namespace tone
