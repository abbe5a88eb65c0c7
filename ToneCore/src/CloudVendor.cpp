#include <nlohmann/json.hpp>

#include "ToneCore/JsonRead.h"
#include "ToneCore/ModelSource.h"
#include "ToneCore/Text.h"

namespace tone {
namespace {

constexpr jsonread::RawValueTable<CloudVendor, 2> kVendors{"CloudVendor", {"anthropic", "openAI"}};

struct VendorRow {
    std::string_view displayName;
    std::string_view account;
    std::string_view defaultModel;
    std::string_view fastModel;
    std::string_view keyHelp;
    std::string_view keyPrefix;
};

// Indexed by CloudVendor.
constexpr std::array<VendorRow, 2> kVendorRows{{
    {"Anthropic", "anthropic", "claude-opus-5", "claude-haiku-4-5",
     "Make a key at https://console.anthropic.com/settings/keys, under API keys.", "sk-ant-"},
    {"OpenAI", "openai", "gpt-5.5", "gpt-5.1-mini",
     "Make a key at https://platform.openai.com/api-keys, under API keys.", "sk-"},
}};

constexpr std::size_t kMinimumKeyLength = 20;
constexpr std::size_t kMaximumKeyLength = 500;

const VendorRow& row(CloudVendor vendor) {
    return kVendorRows.at(static_cast<std::size_t>(vendor));
}

// The vendor whose prefix is the longest one the key starts with. OpenAI's "sk-" is also the
// start of every Anthropic key, so the longer, more specific prefix decides whose key it is.
std::optional<CloudVendor> vendorClaiming(std::string_view key) {
    std::optional<CloudVendor> best;
    for (auto vendor : allCloudVendors) {
        const auto prefix = keyPrefix(vendor);
        if (!key.starts_with(prefix)) continue;
        if (!best || prefix.size() > keyPrefix(*best).size()) best = vendor;
    }
    return best;
}

}  // namespace

std::string_view rawValue(CloudVendor vendor) {
    return kVendors.raw(vendor);
}

std::optional<CloudVendor> cloudVendorFromRawValue(std::string_view raw) {
    return kVendors.find(raw);
}

nlohmann::json toJson(CloudVendor vendor) {
    return kVendors.encode(vendor);
}

Result<CloudVendor, JsonError> cloudVendorFromJson(const nlohmann::json& json) {
    return kVendors.decode(json);
}

std::string_view displayName(CloudVendor vendor) {
    return row(vendor).displayName;
}
std::string_view account(CloudVendor vendor) {
    return row(vendor).account;
}
std::string_view defaultModel(CloudVendor vendor) {
    return row(vendor).defaultModel;
}
std::string_view fastModel(CloudVendor vendor) {
    return row(vendor).fastModel;
}
std::string_view keyPlaceholder(CloudVendor) {
    return "Paste your key";
}
std::string_view keyHelp(CloudVendor vendor) {
    return row(vendor).keyHelp;
}
std::string_view keyPrefix(CloudVendor vendor) {
    return row(vendor).keyPrefix;
}

bool isPlausibleKey(CloudVendor vendor, std::string_view key) {
    const std::string trimmedKey = text::trimmed(key);
    if (trimmedKey.empty() || text::containsWhitespace(trimmedKey)) return false;
    if (vendorClaiming(trimmedKey) != vendor) return false;
    const auto prefix = keyPrefix(vendor);
    const std::string_view rest = std::string_view(trimmedKey).substr(prefix.size());
    if (rest.find(prefix) != std::string_view::npos) return false;
    const auto length = text::graphemeCount(trimmedKey);
    return length >= kMinimumKeyLength && length <= kMaximumKeyLength;
}

}  // namespace tone
