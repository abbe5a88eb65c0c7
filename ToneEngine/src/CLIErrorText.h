#pragma once
// A readable text for a run's failure, for places that keep the failure as text (the sign-in
// probe's broken state).

#include <string>

#include "ToneEngine/RewriteProvider.h"

namespace tone::detail {

inline std::string describe(const ProviderError& error) {
    using Kind = ProviderError::Kind;
    if (error.kind == Kind::transport) return error.message;
    if (error.kind == Kind::unavailable) {
        if (!error.reason.description.empty()) return error.reason.description;
        return std::string(rawValue(error.reason.kind));
    }
    return std::string(rawValue(error.kind));
}

}  // namespace tone::detail
