/*
 * Decides whether the program may act in a given app and field, and keeps the per-app list behind
 * that decision. `decision` holds the whole rule: `allows` reduces its result to yes or no, and
 * `isEnabled` supplies the app part from the list, falling back to `othersEnabled`. `seeded`
 * builds a list from the installed apps, `setEnabled` changes it one app at a time, and the JSON
 * pair carries the list and both switches.
 */
#include "ToneCore/AppFilter.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "ToneCore/JsonRead.h"

namespace tone {
namespace {

constexpr jsonread::RawValueTable<FilterDecision, 4> kDecisions{
    "FilterDecision", {"allowed", "blockedByApp", "blockedBySecureField", "blockedByFieldKind"}};

// Returns a plain value rather than a Result, so it serves both as the body of
// FilteredApp::fromJson and as the element reader for the "apps" array.
FilteredApp readApp(const nlohmann::json& json) {
    using namespace jsonread;
    expectObject(json, "an app object");
    return FilteredApp{stringAt(json, "bundleID"), stringAt(json, "name"),
                       booleanAt(json, "isEnabled")};
}

}  // namespace

nlohmann::json FilteredApp::toJson() const {
    return {{"bundleID", bundleID}, {"name", name}, {"isEnabled", isEnabled}};
}

Result<FilteredApp, JsonError> FilteredApp::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<FilteredApp>([&] { return readApp(json); });
}

std::string_view rawValue(FilterDecision decision) {
    return kDecisions.raw(decision);
}

std::optional<FilterDecision> filterDecisionFromRawValue(std::string_view raw) {
    return kDecisions.find(raw);
}

AppFilter::AppFilter(std::vector<FilteredApp> apps, bool othersEnabled, bool skipsSearchFields)
    : apps(std::move(apps)), othersEnabled(othersEnabled), skipsSearchFields(skipsSearchFields) {}

AppFilter::AppFilter(std::vector<FilteredApp> apps) : AppFilter(std::move(apps), false, true) {}

AppFilter AppFilter::defaultFilter() {
    return AppFilter();
}

FilterDecision AppFilter::decision(std::optional<std::string_view> bundleID, FieldKind field,
                                   bool explicitRequest) const {
    // Tested first, so neither an enabled app nor an explicit request opens a secure field, and a
    // secure field in a disabled app is reported as secure.
    if (field == FieldKind::secure) return FilterDecision::blockedBySecureField;
    if (!isEnabled(bundleID)) return FilterDecision::blockedByApp;
    // An explicit request lifts only this block; the two checks above ignore it.
    if (skipsSearchFields && field == FieldKind::searchOrAddress && !explicitRequest) {
        return FilterDecision::blockedByFieldKind;
    }
    return FilterDecision::allowed;
}

bool AppFilter::allows(std::optional<std::string_view> bundleID, FieldKind field,
                       bool explicitRequest) const {
    return decision(bundleID, field, explicitRequest) == FilterDecision::allowed;
}

bool AppFilter::isEnabled(std::optional<std::string_view> bundleID) const {
    // An unidentified app counts as one that is not listed.
    if (!bundleID) return othersEnabled;
    // The comparison is exact and the first match wins, so a later duplicate entry has no effect.
    auto found = std::find_if(apps.begin(), apps.end(),
                              [&](const FilteredApp& app) { return app.bundleID == *bundleID; });
    return found == apps.end() ? othersEnabled : found->isEnabled;
}

void AppFilter::setEnabled(bool enabled, const std::string& bundleID, const std::string& name) {
    auto found = std::find_if(apps.begin(), apps.end(),
                              [&](const FilteredApp& app) { return app.bundleID == bundleID; });
    if (found == apps.end()) {
        apps.push_back(FilteredApp{bundleID, name, enabled});
        // Leaves here because `push_back` may have invalidated `found`.
        return;
    }
    found->isEnabled = enabled;
    // The name is refreshed too, so the list keeps the one passed last.
    found->name = name;
}

AppFilter AppFilter::seeded(const std::vector<SeedApp>& seeds,
                            const std::function<bool(const std::string&)>& isInstalled) {
    std::vector<FilteredApp> entries;
    for (const auto& seed : seeds) {
        if (isInstalled(seed.bundleID))
            entries.push_back(FilteredApp{seed.bundleID, seed.name, true});
    }
    // With no seed installed the result is the default filter, not a filter around an empty list.
    // Otherwise the list constructor applies: listed apps on, others off, search fields skipped.
    if (entries.empty()) return defaultFilter();
    return AppFilter(std::move(entries));
}

nlohmann::json AppFilter::toJson() const {
    auto list = nlohmann::json::array();
    for (const auto& app : apps) list.push_back(app.toJson());
    return {{"apps", std::move(list)},
            {"othersEnabled", othersEnabled},
            {"skipsSearchFields", skipsSearchFields}};
}

Result<AppFilter, JsonError> AppFilter::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<AppFilter>([&] {
        using namespace jsonread;
        expectObject(json, "an app filter object");
        auto apps = arrayAt(json, "apps", readApp);
        const bool othersEnabled = booleanAt(json, "othersEnabled");
        return AppFilter(std::move(apps), othersEnabled, booleanAt(json, "skipsSearchFields"));
    });
}

}  // namespace tone
