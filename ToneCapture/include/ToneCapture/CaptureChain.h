#pragma once
// A captured selection and the chain of capture strategies that produces it.

#include "ToneCapture/AXAccess.h"
#include "ToneCore/Result.h"
#include "ToneCore/TransformRequest.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tone {

/// How a selection can be written back: through the element that held it, or not at all.
struct ReplacementHandle {
    /// The focused element that held the selection; empty for a pasteboard capture.
    std::optional<AXElement> element;

    static ReplacementHandle accessibility(AXElement element) { return {std::move(element)}; }
    static ReplacementHandle unavailable() { return {}; }
};

struct CapturedSelection {
    std::string text;
    ReplacementHandle handle;
    std::optional<CaptureContext> sourceApp;

    /// Nothing when the text is only white space and line breaks.
    static std::optional<CapturedSelection> make(std::string text, ReplacementHandle handle,
                                                 std::optional<CaptureContext> sourceApp);
    /// Stores the fields unchecked.
    static CapturedSelection unchecked(std::string text, ReplacementHandle handle,
                                       std::optional<CaptureContext> sourceApp);

    bool hasAccessibilityHandle() const { return handle.element.has_value(); }
};

class CaptureOutcome {
public:
    struct Captured {
        CapturedSelection selection;
        std::string strategy;
    };
    struct Failed {
        CaptureError error;
    };
    struct NothingSelected {};

    static CaptureOutcome captured(CapturedSelection selection, std::string strategy);
    static CaptureOutcome failed(CaptureError error);
    static CaptureOutcome nothingSelected();

    const Captured* asCaptured() const { return std::get_if<Captured>(&value_); }
    const Failed* asFailed() const { return std::get_if<Failed>(&value_); }
    bool isNothingSelected() const { return std::holds_alternative<NothingSelected>(value_); }

    /// Captured outcomes compare by text and strategy name only.
    bool operator==(const CaptureOutcome& other) const;

private:
    explicit CaptureOutcome(std::variant<Captured, Failed, NothingSelected> value) : value_(std::move(value)) {}
    std::variant<Captured, Failed, NothingSelected> value_;
};

/// What one strategy answers: a selection, nothing (let the next try) or a failure.
using CaptureAnswer = Result<std::optional<CapturedSelection>, CaptureError>;

class TextCapturing {
public:
    virtual ~TextCapturing() = default;
    virtual std::string name() const = 0;
    virtual QCoro::Task<CaptureAnswer> capture() = 0;
};

struct CaptureCoordinator {
    std::vector<std::shared_ptr<TextCapturing>> strategies;

    /// Tries the strategies in order on the main thread; never fails.
    QCoro::Task<CaptureOutcome> capture() const;
};

}  // namespace tone
