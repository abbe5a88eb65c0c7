#pragma once
// Where the current selection lives (application and field kind) and where it is on screen.

#include "ToneCapture/AXAccess.h"

#include <functional>

namespace tone {

struct FrontmostApp {
    std::string bundleID;  // the desktop-entry id
    std::string name;      // the entry's localized name, else the id
    bool operator==(const FrontmostApp&) const = default;
};
using FrontmostAppFunction = std::function<std::optional<FrontmostApp>()>;

struct SelectionBoundsProbe {
    std::shared_ptr<AXReading> reader;

    /// The selection's rectangle in Qt's logical screen coordinates, or nothing.
    std::optional<QRectF> bounds() const;
};

/// One action's look at the focused field: the first `focusedElement()` is read from `reader`
/// (with its access check) and every later one of the same action is answered from it; the
/// other reads go to `reader`. Made for one action and then dropped.
class FocusedFieldOnce final : public AXReading {
public:
    explicit FocusedFieldOnce(std::shared_ptr<AXReading> reader);

    Result<std::optional<AXElement>, CaptureError> focusedElement() override;
    Result<std::optional<std::string>, CaptureError> selectedText(
        const std::optional<AXElement>& element) override;
    Result<std::optional<QRectF>, CaptureError> selectionBounds(
        const std::optional<AXElement>& element) override;
    Result<std::optional<AXFieldSignature>, CaptureError> fieldSignature(
        const std::optional<AXElement>& element) override;

private:
    std::shared_ptr<AXReading> reader_;
    std::optional<Result<std::optional<AXElement>, CaptureError>> focused_;
};

class SelectionOriginProbe {
public:
    struct Reading {
        SelectionOrigin origin;
        std::optional<std::string> appName;
        bool operator==(const Reading&) const = default;
    };

    SelectionOriginProbe(std::shared_ptr<AXReading> reader, FrontmostAppFunction frontmostApp);

    /// The same probe reading the focused field through `reader` (one action's FocusedFieldOnce).
    SelectionOriginProbe through(std::shared_ptr<AXReading> reader) const;

    FieldKind fieldKind() const;
    SelectionOrigin currentOrigin() const;
    Reading currentReading() const;

private:
    std::shared_ptr<AXReading> reader_;
    FrontmostAppFunction frontmostApp_;
};

}  // namespace tone
