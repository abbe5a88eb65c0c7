#pragma once
// The first strategy of each chain: reading and writing the focused element directly.

#include "ToneCapture/ReplacementChain.h"

#include <functional>

namespace tone {

using FrontmostContextFunction = std::function<std::optional<CaptureContext>()>;

class AXCaptureStrategy final : public TextCapturing {
public:
    AXCaptureStrategy(std::shared_ptr<AXReading> reader, FrontmostContextFunction frontmostApp);
    std::string name() const override { return "accessibility"; }
    QCoro::Task<CaptureAnswer> capture() override;

private:
    std::shared_ptr<AXReading> reader_;
    FrontmostContextFunction frontmostApp_;
};

/// Writes in place, but only while the element still holds the captured text as its
/// selection: a selection that changed since the capture is left alone.
class AXReplaceStrategy final : public TextReplacing {
public:
    AXReplaceStrategy(std::shared_ptr<AXWriting> writer, std::shared_ptr<AXReading> reader);
    std::string name() const override { return "accessibility"; }
    QCoro::Task<ReplacementAnswer> replace(std::string text, CapturedSelection selection) override;

private:
    std::shared_ptr<AXWriting> writer_;
    std::shared_ptr<AXReading> reader_;
};

}  // namespace tone
