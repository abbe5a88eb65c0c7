#include <fstream>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "RawValueTable.h"
#include "RequiredJsonKey.h"
#include "ToneCore/AppFilter.h"
#include "ToneCore/Bundle.h"

namespace tone {
namespace {

using detail::JsonKind;

constexpr detail::RawValueTable<SeedApp::Category, 3> kCategories{"SeedApp.Category",
                                                                  {"messenger", "mail", "browser"}};

Result<SeedApp, AppSeedError> readSeed(const nlohmann::json& json, const std::string& where) {
    if (auto problem = detail::objectProblem(json,
                                             {{"bundleID", JsonKind::string},
                                              {"name", JsonKind::string},
                                              {"category", JsonKind::string}},
                                             where)) {
        return Failure{AppSeedError::decodingFailed(*problem)};
    }
    auto category = kCategories.decode(json.at("category"));
    if (!category) {
        return Failure{
            AppSeedError::decodingFailed(where + ".category: " + category.error().description)};
    }
    return SeedApp{json.at("bundleID").get<std::string>(), json.at("name").get<std::string>(),
                   category.value()};
}

Result<long long, AppSeedError> readVersion(const nlohmann::json& value) {
    if (value.is_number_unsigned() &&
        value.get<unsigned long long>() >
            static_cast<unsigned long long>(std::numeric_limits<long long>::max())) {
        return Failure{AppSeedError::decodingFailed("schemaVersion: number out of range")};
    }
    return value.get<long long>();
}

std::optional<std::string> readFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) return std::nullopt;
    return bytes;
}

// Decodes the whole file first; the version is judged only once every entry has been read.
Result<std::vector<SeedApp>, AppSeedError> decodeSeeds(const nlohmann::json& json) {
    if (auto problem = detail::objectProblem(
            json, {{"schemaVersion", JsonKind::integer}, {"apps", JsonKind::array}}, "")) {
        return Failure{AppSeedError::decodingFailed(*problem)};
    }
    auto version = readVersion(json.at("schemaVersion"));
    if (!version) return Failure{version.error()};
    std::vector<SeedApp> seeds;
    const auto& list = json.at("apps");
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto seed = readSeed(list[i], "apps[" + std::to_string(i) + "]");
        if (!seed) return Failure{seed.error()};
        seeds.push_back(std::move(seed).value());
    }
    if (version.value() != AppSeed::supportedSchemaVersion) {
        return Failure{AppSeedError::unsupportedSchemaVersion(version.value())};
    }
    return seeds;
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
    return load(coreBundle() / std::string(resourceFileName));
}

Result<std::vector<SeedApp>, AppSeedError> AppSeed::load(const std::filesystem::path& file) {
    auto bytes = readFile(file);
    if (!bytes) return Failure{AppSeedError::resourceMissing()};
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(*bytes);
    } catch (const nlohmann::json::exception& error) {
        return Failure{AppSeedError::decodingFailed(error.what())};
    }
    return decodeSeeds(json);
}

std::vector<SeedApp> AppSeed::loadBuiltIn() {
    return builtIn().valueOr({});
}

}  // namespace tone
