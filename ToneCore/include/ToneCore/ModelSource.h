#pragma once
// Which engine rewrites (ModelSource), the two HTTP API vendors (CloudVendor) with their key
// texts and plausibility check, the built-in model catalogue per source, and the per-source
// model choice that the settings persist (SourceModels).

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ToneCore/CLIVendor.h"
#include "ToneCore/Result.h"

namespace tone {

enum class CloudVendor { anthropic, openAI };

inline constexpr std::array<CloudVendor, 2> allCloudVendors{CloudVendor::anthropic,
                                                            CloudVendor::openAI};

std::string_view rawValue(CloudVendor vendor);
std::optional<CloudVendor> cloudVendorFromRawValue(std::string_view raw);
nlohmann::json toJson(CloudVendor vendor);
Result<CloudVendor, JsonError> cloudVendorFromJson(const nlohmann::json& json);

/// "Anthropic" / "OpenAI".
std::string_view displayName(CloudVendor vendor);
/// The keyring account name: "anthropic" / "openai" (lower case, unlike the raw value).
std::string_view account(CloudVendor vendor);
std::string_view defaultModel(CloudVendor vendor);
/// The vendor's fast model, used by the tone judge and the conversation reader.
std::string_view fastModel(CloudVendor vendor);
std::string_view keyPlaceholder(CloudVendor vendor);
/// "Make a key at <console address>, under API keys."
std::string_view keyHelp(CloudVendor vendor);
/// The vendor's published API-key prefix: "sk-ant-" / "sk-".
std::string_view keyPrefix(CloudVendor vendor);

/// A plausibility filter for a pasted key; nothing is sent anywhere. Trimmed, the key must be
/// non-empty, hold no white space, start with the vendor's prefix (and not with a longer prefix
/// of another vendor), not repeat the prefix, and be 20 to 500 user-perceived characters long.
bool isPlausibleKey(CloudVendor vendor, std::string_view key);

enum class ModelSource { onDevice, anthropic, openAI, claudeCode, codex };

inline constexpr std::array<ModelSource, 5> allModelSources{
    ModelSource::onDevice, ModelSource::anthropic, ModelSource::openAI, ModelSource::claudeCode,
    ModelSource::codex};

std::string_view rawValue(ModelSource source);
std::optional<ModelSource> modelSourceFromRawValue(std::string_view raw);
nlohmann::json toJson(ModelSource source);
Result<ModelSource, JsonError> modelSourceFromJson(const nlohmann::json& json);

std::string_view displayName(ModelSource source);
/// The rewrite model; empty means the engine picks its own.
std::string_view defaultModel(ModelSource source);
/// The tone judge's default model (the vendor's fast model for the APIs).
std::string_view defaultDetectionModel(ModelSource source);
/// The conversation reader's default model; equal to defaultDetectionModel.
std::string_view defaultContextModel(ModelSource source);
std::optional<CloudVendor> cloudVendor(ModelSource source);
std::optional<CLIVendor> cliVendor(ModelSource source);

/// The sources offered in the settings pickers: all five, in declaration order.
std::span<const ModelSource> selectableModelSources();
/// True for every source except the on-device model.
bool isOffDevice(ModelSource source);
/// Only the Anthropic API reads conversations from a window picture.
bool supportsConversationContext(ModelSource source);
ModelSource modelSource(CloudVendor vendor);
ModelSource modelSource(CLIVendor vendor);

/// One catalogued model: the id sent to the engine, the picker label and a one-line hint.
struct ModelOption {
    std::string id;
    std::string title;
    std::string hint;

    bool operator==(const ModelOption&) const = default;
};

/// The built-in list of selectable models per source.
struct ModelCatalog {
    /// The source's options in catalogue order (empty for onDevice and codex).
    static std::span<const ModelOption> options(ModelSource source);
    /// The first option of that source with exactly this id, or nothing (ids are per source).
    static std::optional<ModelOption> option(std::string_view id, ModelSource source);
    static bool contains(std::string_view id, ModelSource source);
};

struct ModelPicker {
    /// The stored id when the catalogue lists it for the source, otherwise the source's
    /// default model, so an unknown stored id shows as the default.
    static std::string model(std::string_view id, ModelSource source);
};

/// A model id per engine source, keyed by the source's raw value. Keys that are not raw values
/// are kept and written back but match no source.
struct SourceModels {
    std::map<std::string, std::string> bySource;

    SourceModels() = default;
    explicit SourceModels(const std::map<ModelSource, std::string>& models);

    std::optional<std::string> operator[](ModelSource source) const;
    /// A value stores it; nothing removes the entry.
    void set(ModelSource source, std::optional<std::string> model);
    /// The stored "anthropic" entry when the source is anthropic, else nothing; it never falls
    /// back to the default context model.
    std::optional<std::string> contextModel(ModelSource source) const;

    bool operator==(const SourceModels&) const = default;

    /// The bare object {"anthropic": "claude-sonnet-5"}; reading accepts any object of strings.
    nlohmann::json toJson() const;
    static Result<SourceModels, JsonError> fromJson(const nlohmann::json& json);
};

}  // namespace tone
