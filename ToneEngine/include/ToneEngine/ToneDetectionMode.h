#pragma once
// The user's choice for the tone meter, and the rule that says when a language model judges.

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ToneCore/ModelSource.h"
#include "ToneCore/Result.h"

namespace tone {

enum class ToneDetectionMode { local, cloud };

inline constexpr std::array<ToneDetectionMode, 2> allToneDetectionModes{ToneDetectionMode::local,
                                                                        ToneDetectionMode::cloud};

std::string_view rawValue(ToneDetectionMode mode);
std::optional<ToneDetectionMode> toneDetectionModeFromRawValue(std::string_view raw);
/// A single JSON string holding the raw value.
nlohmann::json toJson(ToneDetectionMode mode);
Result<ToneDetectionMode, JsonError> toneDetectionModeFromJson(const nlohmann::json& json);

struct ToneDetectionRouting {
    /// True exactly when the mode is cloud and the engine is one of the two APIs or agents.
    static bool usesLLM(ModelSource source, ToneDetectionMode mode);
};

}  // namespace tone
