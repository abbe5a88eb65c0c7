#include "ToneCore/AppFilter.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "RawValueTable.h"
#include "RequiredJsonKey.h"

namespace tone {
namespace {

using detail::JsonKind;

constexpr detail::RawValueTable<FilterDecision, 4> kDecisions{
    "FilterDecision", {"allowed", "blockedByApp", "blockedBySecureField", "blockedByFieldKind"}};

Result<FilteredApp, JsonError> readApp(const nlohmann::json& json, std::string_view where) {
    if (auto problem = detail::objectProblem(json,
                                             {{"bundleID", JsonKind::string},
                                              {"name", JsonKind::string},
                                              {"isEnabled", JsonKind::boolean}},
                                             where)) {
        return Failure{JsonError{*problem}};
    }
    return FilteredApp{json.at("bundleID").get<std::string>(), json.at("name").get<std::string>(),
                       json.at("isEnabled").get<bool>()};
}

}  // namespace

nlohmann::json FilteredApp::toJson() const {
    return {{"bundleID", bundleID}, {"name", name}, {"isEnabled", isEnabled}};
}

Result<FilteredApp, JsonError> FilteredApp::fromJson(const nlohmann::json& json) {
    return readApp(json, "");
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
    if (field == FieldKind::secure) return FilterDecision::blockedBySecureField;
    if (!isEnabled(bundleID)) return FilterDecision::blockedByApp;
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
    if (!bundleID) return othersEnabled;
    auto found = std::find_if(apps.begin(), apps.end(),
                              [&](const FilteredApp& app) { return app.bundleID == *bundleID; });
    return found == apps.end() ? othersEnabled : found->isEnabled;
}

void AppFilter::setEnabled(bool enabled, const std::string& bundleID, const std::string& name) {
    auto found = std::find_if(apps.begin(), apps.end(),
                              [&](const FilteredApp& app) { return app.bundleID == bundleID; });
    if (found == apps.end()) {
        apps.push_back(FilteredApp{bundleID, name, enabled});
        return;
    }
    found->isEnabled = enabled;
    found->name = name;
}

AppFilter AppFilter::seeded(const std::vector<SeedApp>& seeds,
                            const std::function<bool(const std::string&)>& isInstalled) {
    std::vector<FilteredApp> entries;
    for (const auto& seed : seeds) {
        if (isInstalled(seed.bundleID))
            entries.push_back(FilteredApp{seed.bundleID, seed.name, true});
    }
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
    if (auto problem = detail::objectProblem(json,
                                             {{"apps", JsonKind::array},
                                              {"othersEnabled", JsonKind::boolean},
                                              {"skipsSearchFields", JsonKind::boolean}},
                                             "")) {
        return Failure{JsonError{*problem}};
    }
    std::vector<FilteredApp> apps;
    const auto& list = json.at("apps");
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto app = readApp(list[i], "apps[" + std::to_string(i) + "]");
        if (!app) return Failure{app.error()};
        apps.push_back(std::move(app).value());
    }
    return AppFilter(std::move(apps), json.at("othersEnabled").get<bool>(),
                     json.at("skipsSearchFields").get<bool>());
}

}  // namespace tone
