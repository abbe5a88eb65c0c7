#pragma once
// The bare JSON object of strings that the per-source model table and the agents' path table
// share: any object whose values are all strings reads, anything else does not.

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "ToneCore/Result.h"

namespace tone::detail {

inline nlohmann::json encodeStringDictionary(const std::map<std::string, std::string>& entries) {
    auto object = nlohmann::json::object();
    for (const auto& [key, value] : entries) object[key] = value;
    return object;
}

inline Result<std::map<std::string, std::string>, JsonError> decodeStringDictionary(
    const nlohmann::json& json) {
    if (!json.is_object()) {
        return Failure{JsonError{std::string("expected an object, found ") + json.type_name()}};
    }
    std::map<std::string, std::string> entries;
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) {
            return Failure{JsonError{"value of \"" + key + "\" is " + value.type_name() +
                                     ", expected a string"}};
        }
        entries.emplace(key, value.get<std::string>());
    }
    return entries;
}

}  // namespace tone::detail
