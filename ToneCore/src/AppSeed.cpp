/*
 * Reads the list of seed apps, each with a category, from a catalogue file in the core bundle.
 * `loadBuiltIn` calls `builtIn`, which calls `load`, and the shared catalogue loader does the
 * parsing and picks the error.
 */
#include <nlohmann/json.hpp>

#include "CatalogFile.h"
#include "ToneCore/JsonRead.h"
#include "ToneCore/AppFilter.h"
#include "ToneCore/Bundle.h"

namespace tone {
namespace {

constexpr jsonread::RawValueTable<SeedApp::Category, 3> kCategories{
    "SeedApp.Category", {"messenger", "mail", "browser"}};

SeedApp readSeed(const nlohmann::json& json) {
    using namespace jsonread;
    expectObject(json, "a seed app entry");
    return SeedApp{stringAt(json, "bundleID"), stringAt(json, "name"),
                   kCategories.readAt(json, "category")};
}

}  // namespace

std::string_view rawValue(SeedApp::Category category) {
    return kCategories.raw(category);
}

std::optional<SeedApp::Category> seedAppCategoryFromRawValue(std::string_view raw) {
    return kCategories.find(raw);
}

AppSeedError AppSeedError::decodingFailed(std::string description) {
    return AppSeedError{Kind::decodingFailed, std::move(description), 0};
}

AppSeedError AppSeedError::unsupportedSchemaVersion(long long version) {
    return AppSeedError{Kind::unsupportedSchemaVersion, "", version};
}

AppSeedError AppSeedError::resourceMissing() {
    return AppSeedError{Kind::resourceMissing, "", 0};
}

Result<std::vector<SeedApp>, AppSeedError> AppSeed::builtIn() {
    // `coreBundle` aborts when the bundle folder is not found, so resourceMissing covers only the
    // file inside it.
    return load(coreBundle() / std::string(resourceFileName));
}

Result<std::vector<SeedApp>, AppSeedError> AppSeed::load(const std::filesystem::path& file) {
    // Entries are decoded before the version is compared, so a newer file with unreadable entries
    // reports decodingFailed.
    return catalog::load<AppSeedError>(file, "apps", readSeed);
}

std::vector<SeedApp> AppSeed::loadBuiltIn() {
    // Drops the error; AppFilter::seeded turns an empty list into the default filter.
    return builtIn().valueOr({});
}

}  // namespace tone
