#pragma once
// How a failed AT-SPI call is classified: some failures only mean "this element cannot do
// that" (no error), missing access stops the capture chain, everything else is a failure
// with a short technical description.

#include <string>
#include <string_view>

namespace tone::atspi {

enum class FailureKind { unsupported, accessDenied, failure };

struct Classified {
    FailureKind kind = FailureKind::failure;
    std::string description;  // for `failure`
};

/// Classifies the message of an AT-SPI GError (libatspi passes D-Bus error names and
/// messages through).
Classified classify(std::string_view message);

}  // namespace tone::atspi
