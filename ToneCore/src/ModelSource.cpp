/*
 * Describes the model sources: their stored names, display names and default models, their links
 * to cloud and command-line vendors, and a map of model names per source. The display names and
 * defaults come from one table indexed by the enumerator's value. SourceModels keys its entries by
 * stored name rather than by enumerator, which makes its JSON form a plain string dictionary.
 */
#include "ToneCore/ModelSource.h"

#include <nlohmann/json.hpp>

#include "ToneCore/JsonRead.h"

namespace tone {
namespace {

constexpr jsonread::RawValueTable<ModelSource, 5> kSources{
    "ModelSource", {"onDevice", "anthropic", "openAI", "claudeCode", "codex"}};

struct SourceRow {
    std::string_view displayName;
    std::string_view defaultModel;
    std::string_view detectionModel;
};

// Indexed by ModelSource. The API names are the vendor's display name followed by " API".
constexpr std::array<SourceRow, 5> kSourceRows{{
    {"On-device (local model)", "", ""},
    {"Anthropic API", "claude-opus-5", "claude-haiku-4-5"},
    {"OpenAI API", "gpt-5.5", "gpt-5.1-mini"},
    {"Claude Code", "opus", "haiku"},
    {"Codex", "", ""},
}};

// The enumerator's number picks the row, so rows and enumerators must stay in the same order. A
// value outside 0 to 4 makes `at` throw std::out_of_range.
const SourceRow& row(ModelSource source) {
    return kSourceRows.at(static_cast<std::size_t>(source));
}

}  // namespace

std::string_view rawValue(ModelSource source) {
    return kSources.raw(source);
}

std::optional<ModelSource> modelSourceFromRawValue(std::string_view raw) {
    return kSources.find(raw);
}

nlohmann::json toJson(ModelSource source) {
    return kSources.encode(source);
}

Result<ModelSource, JsonError> modelSourceFromJson(const nlohmann::json& json) {
    return kSources.decode(json);
}

std::string_view displayName(ModelSource source) {
    return row(source).displayName;
}
std::string_view defaultModel(ModelSource source) {
    return row(source).defaultModel;
}
std::string_view defaultDetectionModel(ModelSource source) {
    return row(source).detectionModel;
}
// Shares the detection column, so changing that column for a source moves both defaults together.
std::string_view defaultContextModel(ModelSource source) {
    return row(source).detectionModel;
}

std::optional<CloudVendor> cloudVendor(ModelSource source) {
    switch (source) {
        case ModelSource::anthropic:
            return CloudVendor::anthropic;
        case ModelSource::openAI:
            return CloudVendor::openAI;
        default:
            return std::nullopt;
    }
}

std::optional<CLIVendor> cliVendor(ModelSource source) {
    switch (source) {
        case ModelSource::claudeCode:
            return CLIVendor::claudeCode;
        case ModelSource::codex:
            return CLIVendor::codex;
        default:
            return std::nullopt;
    }
}

std::span<const ModelSource> selectableModelSources() {
    return allModelSources;
}

// The command-line sources count as off-device too, since onDevice is the sole exception.
bool isOffDevice(ModelSource source) {
    return source != ModelSource::onDevice;
}

bool supportsConversationContext(ModelSource source) {
    return source == ModelSource::anthropic;
}

// Reverses cloudVendor: every vendor except anthropic becomes openAI, so a further vendor would
// need its own case here.
ModelSource modelSource(CloudVendor vendor) {
    return vendor == CloudVendor::anthropic ? ModelSource::anthropic : ModelSource::openAI;
}

ModelSource modelSource(CLIVendor vendor) {
    return vendor == CLIVendor::claudeCode ? ModelSource::claudeCode : ModelSource::codex;
}

SourceModels::SourceModels(const std::map<ModelSource, std::string>& models) {
    for (const auto& [source, model] : models) bySource[std::string(rawValue(source))] = model;
}

std::optional<std::string> SourceModels::operator[](ModelSource source) const {
    auto found = bySource.find(std::string(rawValue(source)));
    if (found == bySource.end()) return std::nullopt;
    return found->second;
}

void SourceModels::set(ModelSource source, std::optional<std::string> model) {
    std::string key(rawValue(source));
    // Passing no model removes the key, so a later lookup gives nullopt and toJson leaves the
    // source out.
    if (model) {
        bySource[key] = std::move(*model);
    } else {
        bySource.erase(key);
    }
}

std::optional<std::string> SourceModels::contextModel(ModelSource source) const {
    if (source != ModelSource::anthropic) return std::nullopt;
    return (*this)[ModelSource::anthropic];
}

nlohmann::json SourceModels::toJson() const {
    return jsonread::stringDictionaryJson(bySource);
}

Result<SourceModels, JsonError> SourceModels::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<SourceModels>([&] {
        SourceModels models;
        // Keys are not checked against the known sources, so an unfamiliar one is kept and written
        // back by toJson, though operator[] cannot reach it. One value that is not a string fails
        // the whole read.
        models.bySource = jsonread::stringDictionary(json);
        return models;
    });
}

}  // namespace tone
