#pragma once
// Building and reading capture errors in one place.

#include "ToneCore/TransformRequest.h"

#include <string>

namespace tone {

inline CaptureError captureSystemFailure(std::string description) {
    return CaptureError::systemFailure(std::move(description));
}
inline CaptureError captureAccessibilityDenied() { return CaptureError::accessibilityDenied(); }
inline bool isAccessibilityDenied(const CaptureError& error) {
    return error.kind == CaptureError::Kind::accessibilityDenied;
}

/// A short description for the log (never holds selected text).
inline std::string describe(const CaptureError& error) {
    switch (error.kind) {
    case CaptureError::Kind::systemFailure:
        return error.description;
    case CaptureError::Kind::noSelection:
        return "no selection";
    case CaptureError::Kind::accessibilityDenied:
        return "accessibility access is missing";
    case CaptureError::Kind::timedOut:
        break;
    }
    return "timed out";
}

}  // namespace tone
