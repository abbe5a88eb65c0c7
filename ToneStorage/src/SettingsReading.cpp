/*
 * Turns raw UserDefaults values into typed settings, giving a fallback or none instead of an error
 * when a value is missing or malformed. Newer keys are tried first, and the legacy keys count only
 * when those give nothing usable.
 */
#include "SettingsReading.h"

#include "ToneStorage/SettingsKeys.h"

#include <algorithm>

namespace tone::settingsreading {

bool readBool(const UserDefaults& defaults, const char* key, bool fallback) {
    return defaults.boolean(key).value_or(fallback);
}

int readClampedInteger(const UserDefaults& defaults, const char* key, int fallback, int minimum, int maximum) {
    const auto stored = defaults.integer(key);
    if (!stored) return fallback;
    // Clamping happens in 64 bits before the narrowing, so a stored 5000000000 becomes the maximum
    // instead of wrapping.
    return static_cast<int>(std::clamp<std::int64_t>(*stored, minimum, maximum));
}

std::optional<std::vector<std::string>> readTexts(const UserDefaults& defaults, const char* key) {
    return defaults.stringList(key);
}

std::optional<nlohmann::json> readJsonData(const UserDefaults& defaults, const char* key) {
    const auto bytes = defaults.data(key);
    if (!bytes) return std::nullopt;
    // The final false turns parse exceptions off; bad text gives a discarded value instead.
    auto json = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

SourceModels readModels(const UserDefaults& defaults, const char* key, const char* legacyKey) {
    if (auto models = readDecoded<SourceModels>(defaults, key, SourceModels::fromJson)) return *models;
    const auto legacy = defaults.string(legacyKey);
    if (!legacy || legacy->empty()) return SourceModels{};
    return SourceModels({{ModelSource::anthropic, *legacy}});
}

EngineSources readEngineSources(const UserDefaults& defaults) {
    const auto primaryText = defaults.string(settingskeys::primarySource);
    // Text that names no known source is treated like a missing key and leads to the legacy
    // preference below.
    if (auto primary = primaryText ? modelSourceFromRawValue(*primaryText) : std::nullopt) {
        const auto fallbackText = defaults.string(settingskeys::fallbackSource);
        auto fallback = fallbackText ? modelSourceFromRawValue(*fallbackText) : std::nullopt;
        // A pair left equal by an older version or a hand edit reads as no fallback.
        if (fallback == primary) fallback.reset();
        return {*primary, fallback};
    }
    const auto vendorText = defaults.string(settingskeys::cloudVendor);
    // A missing vendor, or any text but "openAI", means anthropic. With "openAI", "preferCloud"
    // gives openAI alone and "preferOnDevice" gives onDevice with openAI as fallback.
    const auto vendorSource = vendorText == "openAI" ? ModelSource::openAI : ModelSource::anthropic;
    const auto preference = defaults.string(settingskeys::legacyProviderPreference);
    if (preference == "preferCloud") return {vendorSource, std::nullopt};
    if (preference == "preferOnDevice") return {ModelSource::onDevice, vendorSource};
    return {ModelSource::onDevice, std::nullopt};
}

}  // namespace tone::settingsreading
