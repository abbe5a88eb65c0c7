#pragma once
// How request bodies are written.

#include <nlohmann/json.hpp>

#include <string>

namespace tone::json {

/// The request body as sent: invalid UTF-8 in a text becomes U+FFFD instead of failing.
inline std::string serialized(const nlohmann::json& body) {
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tone::json
