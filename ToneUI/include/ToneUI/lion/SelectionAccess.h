#pragma once
// The lion's two ways into other applications; the shell implements them with its capture
// and replacement chains.

#include "ToneCapture/CaptureChain.h"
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
};

}  // namespace tone
