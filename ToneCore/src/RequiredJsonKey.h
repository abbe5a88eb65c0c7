#pragma once
// Strict reading of required object keys: a key must be present and of the expected JSON type,
// otherwise the whole value is unreadable. Unknown keys are left alone.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace tone::detail {

enum class JsonKind { string, boolean, integer, array, object };

inline std::string_view jsonKindName(JsonKind kind) {
    switch (kind) {
        case JsonKind::string:
            return "a string";
        case JsonKind::boolean:
            return "a boolean";
        case JsonKind::integer:
            return "an integer";
        case JsonKind::array:
            return "an array";
        case JsonKind::object:
            return "an object";
    }
    return "a value";
}

inline bool hasKind(const nlohmann::json& value, JsonKind kind) {
    switch (kind) {
        case JsonKind::string:
            return value.is_string();
        case JsonKind::boolean:
            return value.is_boolean();
        case JsonKind::integer:
            return value.is_number_integer();
        case JsonKind::array:
            return value.is_array();
        case JsonKind::object:
            return value.is_object();
    }
    return false;
}

/// What is wrong with `where` as a value of this kind, or nothing.
inline std::optional<std::string> kindProblem(const nlohmann::json& value, JsonKind kind,
                                              std::string_view where) {
    if (hasKind(value, kind)) return std::nullopt;
    return std::string(where) + ": expected " + std::string(jsonKindName(kind)) + ", found " +
           value.type_name();
}

/// What is wrong with `object[key]` (missing or of another kind), or nothing. `object` must be
/// a JSON object; `where` names it in the description.
inline std::optional<std::string> keyProblem(const nlohmann::json& object, const std::string& key,
                                             JsonKind kind, std::string_view where) {
    auto found = object.find(key);
    const std::string path = std::string(where) + (where.empty() ? "" : ".") + key;
    if (found == object.end()) return path + ": missing required key";
    return kindProblem(*found, kind, path);
}

/// What is wrong with `object` as an object holding these required keys, or nothing.
inline std::optional<std::string> objectProblem(
    const nlohmann::json& object, std::initializer_list<std::pair<const char*, JsonKind>> keys,
    std::string_view where) {
    if (!object.is_object()) {
        return std::string(where.empty() ? "value" : where) + ": expected an object, found " +
               object.type_name();
    }
    for (const auto& [key, kind] : keys) {
        if (auto problem = keyProblem(object, key, kind, where)) return problem;
    }
    return std::nullopt;
}

}  // namespace tone::detail
