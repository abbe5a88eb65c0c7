#pragma once
// The tone meter's setting: always the local analyzer, or a language model when the primary
// engine can judge. Persisted by the settings store under its raw value.

#include "ToneCore/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace tone {

enum class ToneDetectionMode { local, cloud };

inline constexpr std::array<ToneDetectionMode, 2> allToneDetectionModes{ToneDetectionMode::local,
                                                                        ToneDetectionMode::cloud};

std::string_view rawValue(ToneDetectionMode mode);
/// Exact match, case included; any other text gives none.
std::optional<ToneDetectionMode> toneDetectionModeFromRawValue(std::string_view raw);
/// The bare raw-value string.
nlohmann::json toJson(ToneDetectionMode mode);
Result<ToneDetectionMode, JsonError> toneDetectionModeFromJson(const nlohmann::json& json);

}  // namespace tone
