/*
 * Converts the mode to and from its stored text; both directions take the spelling from rawValue,
 * so they cannot drift apart.
 */
#include "ToneStorage/ToneDetectionMode.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tone {

std::string_view rawValue(ToneDetectionMode mode) {
    return mode == ToneDetectionMode::cloud ? "cloud" : "local";
}

std::optional<ToneDetectionMode> toneDetectionModeFromRawValue(std::string_view raw) {
    // A mode absent from allToneDetectionModes could be written but not read back. The match is
    // exact, so "Cloud" gives none.
    for (const auto mode : allToneDetectionModes) {
        if (rawValue(mode) == raw) return mode;
    }
    return std::nullopt;
}

nlohmann::json toJson(ToneDetectionMode mode) { return std::string(rawValue(mode)); }

Result<ToneDetectionMode, JsonError> toneDetectionModeFromJson(const nlohmann::json& json) {
    if (!json.is_string()) return Failure{JsonError{"ToneDetectionMode is not a string"}};
    if (auto mode = toneDetectionModeFromRawValue(json.get_ref<const std::string&>())) return *mode;
    return Failure{JsonError{"unknown ToneDetectionMode \"" + json.get<std::string>() + "\""}};
}

}  // namespace tone
