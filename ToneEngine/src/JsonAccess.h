#pragma once
// Strict member lookups on parsed JSON: a member counts only when it exists with the
// expected type.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tone::json {

inline const nlohmann::json* object(const nlohmann::json* parent, std::string_view key) {
    if (!parent || !parent->is_object()) return nullptr;
    const auto it = parent->find(key);
    return it != parent->end() && it->is_object() ? &*it : nullptr;
}

inline const nlohmann::json* object(const nlohmann::json& parent, std::string_view key) {
    return object(&parent, key);
}

inline std::optional<std::string> string(const nlohmann::json* parent, std::string_view key) {
    if (!parent || !parent->is_object()) return std::nullopt;
    const auto it = parent->find(key);
    if (it == parent->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

inline std::optional<std::string> string(const nlohmann::json& parent, std::string_view key) {
    return string(&parent, key);
}

/// Parses one server-sent data line into its JSON object and the object's "type".
struct TypedPayload {
    nlohmann::json object;
    std::string type;
};
std::optional<TypedPayload> typedPayload(std::string_view line);

/// The request body as sent: invalid UTF-8 in a text becomes U+FFFD instead of failing.
inline std::string serialized(const nlohmann::json& body) {
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tone::json
