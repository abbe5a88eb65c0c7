/*
 * Fixes the text each setting is stored under. Code elsewhere should use these constants instead
 * of spelling the text, because a changed text makes a value already saved count as missing, and
 * the setting then loads its default.
 */
#pragma once
// The user-defaults keys of every setting. The legacy keys are read when the current ones are
// missing and are never written.

namespace tone::settingskeys {

inline constexpr const char* showsAdvancedSettings = "showsAdvancedSettings";
inline constexpr const char* opensStudioDirectly = "opensStudioDirectly";
inline constexpr const char* favoriteRoleIDs = "favoriteRoleIDs";
// This key and the next are written together in one write, so that no reader finds a new primary
// source beside an old fallback.
inline constexpr const char* primarySource = "primarySource";
inline constexpr const char* fallbackSource = "fallbackSource";
inline constexpr const char* cloudVendor = "cloudVendor";
inline constexpr const char* cliPaths = "cliPaths";
// The text differs from the constant's name here and in the next line. Renaming the constant is
// harmless, while changing the text would lose sight of the saved models.
inline constexpr const char* sourceModels = "cloudModelsByVendor";
inline constexpr const char* detectionModels = "detectionModelsByVendor";
inline constexpr const char* toneDetection = "toneDetection";
inline constexpr const char* bubbleEnabled = "bubbleEnabled";
inline constexpr const char* contextEnabled = "contextEnabled";
inline constexpr const char* contextModels = "contextModels";
inline constexpr const char* hasSeenIntroduction = "hasSeenIntroduction";
inline constexpr const char* historyEnabled = "historyEnabled";
// Holds a number within 1...500 when written by the settings store: asking for 900 stores 500.
inline constexpr const char* historyLimit = "historyLimit";
inline constexpr const char* favoriteLanguages = "favoriteLanguages";
inline constexpr const char* favoriteToneIDs = "favoriteToneIDs";
inline constexpr const char* toneCustomization = "toneCustomization";
inline constexpr const char* customRoles = "customRoles";
inline constexpr const char* appFilter = "appFilter";

// Legacy layouts, read only.
inline constexpr const char* legacyProviderPreference = "providerPreference";
// Differs from the current model keys, so old and new values can stand in one file without
// overwriting each other.
inline constexpr const char* legacyCloudModel = "cloudModel";
inline constexpr const char* legacyDetectionModel = "detectionModel";

}  // namespace tone::settingskeys
