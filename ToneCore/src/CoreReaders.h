#pragma once
// Strict readers of the core value types for use inside other strict readers: they throw
// jsonread::DecodeFailure, so a nested failure keeps its place in the document.

#include "ToneCore/ConversationContext.h"
#include "ToneCore/Role.h"
#include "ToneCore/Tone.h"
#include "ToneCore/ToneCustomization.h"

#include <nlohmann/json.hpp>

namespace tone::jsonread {

ToneID readToneID(const nlohmann::json& json);
/// The id, emoji, title and instruction of a tone object; origin and flag are left default.
Tone readToneText(const nlohmann::json& json);
Tone readTone(const nlohmann::json& json);
/// The id, title and instruction of a role object; the origin is left default.
Role readRoleText(const nlohmann::json& json);
Role readRole(const nlohmann::json& json);
Speaker readSpeaker(const nlohmann::json& json);
ContextTurn readContextTurn(const nlohmann::json& json);
ToneOverride readToneOverride(const nlohmann::json& json);

}  // namespace tone::jsonread
