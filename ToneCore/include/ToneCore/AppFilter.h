#pragma once
// The per-application switch: which applications the lion may act in, the state of every other
// application, and whether search and address fields are skipped; plus the built-in seed list
// of messengers, mail programs and browsers that builds the first-run switch.
// Applications are named by their desktop-entry id without ".desktop" (e.g. "thunderbird").

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ToneCore/FieldKind.h"
#include "ToneCore/Result.h"

namespace tone {

/// One application with an explicit state. Identity is the bundle identifier.
struct FilteredApp {
    std::string bundleID;
    std::string name;
    bool isEnabled = false;

    bool operator==(const FilteredApp&) const = default;

    nlohmann::json toJson() const;
    static Result<FilteredApp, JsonError> fromJson(const nlohmann::json& json);
};

enum class FilterDecision { allowed, blockedByApp, blockedBySecureField, blockedByFieldKind };

std::string_view rawValue(FilterDecision decision);
std::optional<FilterDecision> filterDecisionFromRawValue(std::string_view raw);

struct SeedApp;

struct AppFilter {
    /// Applications with an explicit state, in insertion order. Not kept unique: every lookup
    /// uses the first entry with an equal bundle identifier.
    std::vector<FilteredApp> apps;
    /// The state of every application without an entry, and of an unknown application.
    bool othersEnabled = true;
    /// Whether search and address fields are blocked when the lion acts on its own.
    bool skipsSearchFields = true;

    /// The default switch: no entries, every application on, search fields skipped.
    AppFilter() = default;
    AppFilter(std::vector<FilteredApp> apps, bool othersEnabled, bool skipsSearchFields);
    /// An allow-list: the given entries, every other application off, search fields skipped.
    explicit AppFilter(std::vector<FilteredApp> apps);

    /// Same as AppFilter(): no entries, othersEnabled true, skipsSearchFields true.
    static AppFilter defaultFilter();

    /// The verdict for a selection's origin. `explicitRequest` is true when the user asked for
    /// the lion directly (the global shortcut), false when it acts on its own.
    FilterDecision decision(std::optional<std::string_view> bundleID, FieldKind field,
                            bool explicitRequest) const;
    bool allows(std::optional<std::string_view> bundleID, FieldKind field,
                bool explicitRequest) const;
    /// The state that applies to the application, without looking at the field.
    bool isEnabled(std::optional<std::string_view> bundleID) const;
    /// Updates the first entry with this identifier (state and name), or appends a new one.
    void setEnabled(bool enabled, const std::string& bundleID, const std::string& name);

    /// The first-run switch: the installed seeds switched on and everything else off, or the
    /// default switch when no seed is installed. `isInstalled` is called once per seed.
    static AppFilter seeded(const std::vector<SeedApp>& seeds,
                            const std::function<bool(const std::string&)>& isInstalled);

    bool operator==(const AppFilter&) const = default;

    /// {"apps": [{"bundleID", "name", "isEnabled"}...], "othersEnabled", "skipsSearchFields"};
    /// every key is required when reading, unknown keys are ignored.
    nlohmann::json toJson() const;
    static Result<AppFilter, JsonError> fromJson(const nlohmann::json& json);
};

struct SeedApp {
    enum class Category { messenger, mail, browser };

    std::string bundleID;
    std::string name;
    Category category = Category::messenger;

    bool operator==(const SeedApp&) const = default;
};

inline constexpr std::array<SeedApp::Category, 3> allSeedAppCategories{
    SeedApp::Category::messenger, SeedApp::Category::mail, SeedApp::Category::browser};

std::string_view rawValue(SeedApp::Category category);
std::optional<SeedApp::Category> seedAppCategoryFromRawValue(std::string_view raw);

/// Why the seed file could not be read. No user-facing text: the caller falls back to an
/// empty seed list.
struct AppSeedError {
    enum class Kind { decodingFailed, unsupportedSchemaVersion, resourceMissing };

    Kind kind = Kind::resourceMissing;
    /// decodingFailed: the decoder's description of what failed.
    std::string description;
    /// unsupportedSchemaVersion: the version the file declares.
    long long schemaVersion = 0;

    static AppSeedError decodingFailed(std::string description);
    static AppSeedError unsupportedSchemaVersion(long long version);
    static AppSeedError resourceMissing();

    bool operator==(const AppSeedError&) const = default;
};

struct AppSeed {
    /// File name of the seed list inside the core bundle.
    static constexpr std::string_view resourceFileName = "SeedApps.json";
    static constexpr long long supportedSchemaVersion = 1;

    /// Reads SeedApps.json from the core bundle (a missing bundle stops the program).
    static Result<std::vector<SeedApp>, AppSeedError> builtIn();
    /// Reads a seed file: {"schemaVersion": 1, "apps": [{"bundleID", "name", "category"}]}.
    static Result<std::vector<SeedApp>, AppSeedError> load(const std::filesystem::path& file);
    /// builtIn(), or an empty list on any error (nothing logged or shown).
    static std::vector<SeedApp> loadBuiltIn();
};

}  // namespace tone
