/*
 * Converts the tone detection mode to and from its string and JSON forms, and decides whether a
 * judgement goes to an LLM.
 */
#include "ToneEngine/ToneDetectionMode.h"

#include <nlohmann/json.hpp>

namespace tone {

namespace {
// Indexed by the enumerator's numeric value, so the order here must match the enum; at() throws
// for a value past the end.
constexpr std::array<std::string_view, 2> modeNames{"local", "cloud"};
}

std::string_view rawValue(ToneDetectionMode mode) {
    return modeNames.at(static_cast<std::size_t>(mode));
}

std::optional<ToneDetectionMode> toneDetectionModeFromRawValue(std::string_view raw) {
    for (ToneDetectionMode mode : allToneDetectionModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

nlohmann::json toJson(ToneDetectionMode mode) { return std::string(rawValue(mode)); }

Result<ToneDetectionMode, JsonError> toneDetectionModeFromJson(const nlohmann::json& json) {
    // Checked first because get_ref throws when the JSON value is not a string.
    if (!json.is_string()) return Failure{JsonError{"ToneDetectionMode: expected a string"}};
    auto mode = toneDetectionModeFromRawValue(json.get_ref<const std::string&>());
    if (!mode)
        return Failure{JsonError{"ToneDetectionMode: unknown value \"" +
                                 json.get<std::string>() + "\""}};
    return *mode;
}

bool ToneDetectionRouting::usesLLM(ModelSource source, ToneDetectionMode mode) {
    // Both conditions are needed: an onDevice source stays off the LLM even in cloud mode.
    return mode == ToneDetectionMode::cloud && source != ModelSource::onDevice;
}

}  // namespace tone
