/*
 * Answers where the current selection is on the screen and where it comes from, all through an
 * AXReading. SelectionBoundsProbe gives a usable rectangle or nothing, and SelectionOriginProbe
 * joins the frontmost application with the kind of the focused field. FocusedFieldOnce wraps a
 * reader and keeps its first focus answer, so several questions concern the same element.
 */
#include "ToneCapture/SelectionProbes.h"

#include "CaptureErrors.h"
#include "CaptureLog.h"
#include "ToneCore/Diagnostics.h"

#include <cmath>

namespace tone {

std::optional<QRectF> SelectionBoundsProbe::bounds() const {
    auto element = reader->focusedElement();
    if (!element.ok()) {
        return std::nullopt;
    }
    auto rect = reader->selectionBounds(element.value());
    // The read can fail, or succeed without a rectangle; the caller sees nothing in both cases.
    if (!rect.ok() || !rect.value()) {
        return std::nullopt;
    }
    const QRectF r = *rect.value();
    // The right and bottom edges are tested too, as they are sums of position and size. NaN sizes
    // fail the comparisons below.
    const bool finite = std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
                        std::isfinite(r.bottom());
    if (!(r.width() > 0) || !(r.height() > 0) || !finite) {
        return std::nullopt;
    }
    return r;
}

FocusedFieldOnce::FocusedFieldOnce(std::shared_ptr<AXReading> reader)
    : reader_(std::move(reader)) {}

Result<std::optional<AXElement>, CaptureError> FocusedFieldOnce::focusedElement() {
    // The first answer is kept for the life of this object, even if it is a failure or no element.
    // A later change of focus goes unseen, so a new reading needs a new object.
    if (!focused_) focused_.emplace(reader_->focusedElement());
    return *focused_;
}

Result<std::optional<std::string>, CaptureError> FocusedFieldOnce::selectedText(
    const std::optional<AXElement>& element) {
    // Not cached: the element may be remembered, but its text is read anew on each call.
    return reader_->selectedText(element);
}

Result<std::optional<QRectF>, CaptureError> FocusedFieldOnce::selectionBounds(
    const std::optional<AXElement>& element) {
    return reader_->selectionBounds(element);
}

Result<std::optional<AXFieldSignature>, CaptureError> FocusedFieldOnce::fieldSignature(
    const std::optional<AXElement>& element) {
    return reader_->fieldSignature(element);
}

SelectionOriginProbe::SelectionOriginProbe(std::shared_ptr<AXReading> reader, FrontmostAppFunction frontmostApp)
    : reader_(std::move(reader)), frontmostApp_(std::move(frontmostApp)) {}

SelectionOriginProbe SelectionOriginProbe::through(std::shared_ptr<AXReading> reader) const {
    // The new probe asks the given reader but shares the way to find the frontmost application;
    // this probe stays unchanged.
    return SelectionOriginProbe(std::move(reader), frontmostApp_);
}

namespace {

// The result points into the signature's own string, so it must not outlive the signature.
std::optional<std::string_view> view(const std::optional<AXFieldSignature>& signature,
                                    std::optional<std::string> AXFieldSignature::*field) {
    if (!signature || !((*signature).*field)) return std::nullopt;
    return std::string_view(*((*signature).*field));
}

}  // namespace

FieldKind SelectionOriginProbe::fieldKind() const {
    auto element = reader_->focusedElement();
    // Carries a failed focus lookup on as the signature's error, so both failures are logged and
    // end as unknown in one place.
    auto signature = element.ok() ? reader_->fieldSignature(element.value())
                                  : Result<std::optional<AXFieldSignature>, CaptureError>(Failure{element.error()});
    if (!signature.ok()) {
        capturelog::error(captureLog::readingFieldSignatureFailed(describe(signature.error())));
        return FieldKind::unknown;
    }
    const auto& found = signature.value();
    capturelog::info(captureLog::fieldSignature(view(found, &AXFieldSignature::role),
                                                view(found, &AXFieldSignature::subrole),
                                                view(found, &AXFieldSignature::identifier)));
    // An element without a signature is no error here: the empty value goes to the mapper, which
    // decides the kind.
    return FieldKindMapper::kind(found);
}

SelectionOrigin SelectionOriginProbe::currentOrigin() const { return currentReading().origin; }

SelectionOriginProbe::Reading SelectionOriginProbe::currentReading() const {
    // An unset function is treated like no frontmost application, and the field is still read.
    const auto app = frontmostApp_ ? frontmostApp_() : std::nullopt;
    const FieldKind field = fieldKind();
    SelectionOrigin origin{app ? std::optional<std::string>(app->bundleID) : std::nullopt, field};
    return Reading{origin, app ? std::optional<std::string>(app->name) : std::nullopt};
}

}  // namespace tone
