#pragma once
// The typed-read rules of the settings store: a missing key or a value of the wrong form gives
// the default; lists are all or nothing; JSON values are read from binary data.

#include "ToneCore/ModelSource.h"
#include "ToneCore/Result.h"
#include "ToneStorage/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tone::settingsreading {

bool readBool(const UserDefaults& defaults, const char* key, bool fallback);

/// A whole number clamped to the range; `fallback` when missing or not a whole number.
int readClampedInteger(const UserDefaults& defaults, const char* key, int fallback, int minimum, int maximum);

/// The texts, or none when missing, not a list or any element is not a text.
std::optional<std::vector<std::string>> readTexts(const UserDefaults& defaults, const char* key);

/// Binary data parsed as JSON; none when missing, not data or not JSON.
std::optional<nlohmann::json> readJsonData(const UserDefaults& defaults, const char* key);

/// Binary data decoded into T with its fromJson; none on any failure.
template <class T, class Decode>
std::optional<T> readDecoded(const UserDefaults& defaults, const char* key, Decode decode) {
    auto json = readJsonData(defaults, key);
    if (!json) return std::nullopt;
    auto decoded = decode(*json);
    if (!decoded) return std::nullopt;
    return std::move(decoded.value());
}

/// `key` by the JSON rule; else the legacy single-model text key as an anthropic-only entry;
/// else no entries.
SourceModels readModels(const UserDefaults& defaults, const char* key, const char* legacyKey);

struct EngineSources {
    ModelSource primary = ModelSource::onDevice;
    std::optional<ModelSource> fallback;
};

/// "primarySource"/"fallbackSource" when the primary names a source (a fallback equal to the
/// primary reads as none); otherwise the legacy
/// "providerPreference" with the vendor from "cloudVendor".
EngineSources readEngineSources(const UserDefaults& defaults);

}  // namespace tone::settingsreading
