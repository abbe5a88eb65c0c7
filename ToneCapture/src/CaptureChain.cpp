/*
 * Asks a list of capture strategies in order and turns their answers into one outcome: captured,
 * failed or nothing selected. The first strategy that yields text ends the search. Empty answers
 * and ordinary failures pass the turn to the next one, while missing accessibility access stops
 * the chain at once. Exceptions are turned into failures on the way, so one throwing strategy does
 * not keep the later ones from being asked.
 */
#include "ToneCapture/CaptureChain.h"

#include "CaptureErrors.h"
#include "ToneCapture/Async.h"
#include "ToneCore/Text.h"

#include <exception>

namespace tone {

std::optional<CapturedSelection> CapturedSelection::make(std::string text, ReplacementHandle handle,
                                                         std::optional<CaptureContext> sourceApp) {
    // Trimming only decides whether the text is blank; the selection keeps its outer whitespace,
    // so " a " is stored as " a ".
    if (text::trimmed(text).empty()) {
        return std::nullopt;
    }
    return unchecked(std::move(text), std::move(handle), std::move(sourceApp));
}

CapturedSelection CapturedSelection::unchecked(std::string text, ReplacementHandle handle,
                                               std::optional<CaptureContext> sourceApp) {
    return CapturedSelection{std::move(text), std::move(handle), std::move(sourceApp)};
}

CaptureOutcome CaptureOutcome::captured(CapturedSelection selection, std::string strategy) {
    return CaptureOutcome(Captured{std::move(selection), std::move(strategy)});
}

CaptureOutcome CaptureOutcome::failed(CaptureError error) { return CaptureOutcome(Failed{std::move(error)}); }

CaptureOutcome CaptureOutcome::nothingSelected() { return CaptureOutcome(NothingSelected{}); }

// Captured outcomes are equal when text and strategy name match; the handle and the source
// application are left out of the comparison.
bool CaptureOutcome::operator==(const CaptureOutcome& other) const {
    if (const auto* mine = asCaptured()) {
        const auto* theirs = other.asCaptured();
        return theirs && mine->selection.text == theirs->selection.text && mine->strategy == theirs->strategy;
    }
    if (const auto* mine = asFailed()) {
        const auto* theirs = other.asFailed();
        return theirs && mine->error == theirs->error;
    }
    // Reached only when this outcome is neither captured nor failed.
    return other.isNothingSelected();
}

namespace {

// A strategy that throws instead of answering is treated like one that failed.
QCoro::Task<CaptureAnswer> askStrategy(TextCapturing& strategy) {
    std::optional<std::string> thrown;
    try {
        co_return co_await strategy.capture();
    } catch (const std::exception& error) {
        thrown = error.what();
    } catch (...) {
        thrown = "Unknown error";
    }
    co_return Failure{captureSystemFailure(*thrown)};
}

}  // namespace

QCoro::Task<CaptureOutcome> CaptureCoordinator::capture() const {
    const auto chain = strategies;  // the coordinator may be gone after the first suspension
    co_await resumeOnMainThread();
    std::optional<CaptureError> remembered;
    for (const auto& strategy : chain) {
        auto answer = co_await askStrategy(*strategy);
        if (!answer.ok()) {
            // Returns even if an earlier strategy left another error, so the denial is what gets
            // reported.
            if (isAccessibilityDenied(answer.error())) {
                co_return CaptureOutcome::failed(answer.error());
            }
            // A later failure replaces an earlier one: with answers "error A, empty, error B" the
            // outcome is error B.
            remembered = answer.error();
            continue;
        }
        if (answer.value()) {
            co_return CaptureOutcome::captured(std::move(*answer.value()), strategy->name());
        }
    }
    // One failure outweighs any number of empty answers, so "nothing selected" is reported only if
    // no strategy failed.
    if (remembered) {
        co_return CaptureOutcome::failed(*remembered);
    }
    co_return CaptureOutcome::nothingSelected();
}

}  // namespace tone
