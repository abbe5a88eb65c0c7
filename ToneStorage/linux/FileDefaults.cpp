#include "ToneStorage/FileDefaults.h"

#include "ToneCore/Base64.h"

#include "StorageLog.h"
#include "ToneStorage/PrivateFile.h"
#include "ToneStorage/StoragePaths.h"

namespace tone {
namespace {

constexpr const char* binaryTag = "$binary";

nlohmann::json toFileForm(const nlohmann::json& value) {
    if (value.is_binary()) {
        const auto& bytes = value.get_binary();
        return {{binaryTag, base64::encode(std::span<const std::uint8_t>(bytes.data(), bytes.size()))}};
    }
    if (value.is_array()) {
        auto array = nlohmann::json::array();
        for (const auto& element : value) array.push_back(toFileForm(element));
        return array;
    }
    return value;
}

nlohmann::json fromFileForm(const nlohmann::json& value) {
    if (value.is_object() && value.size() == 1 && value.contains(binaryTag) && value[binaryTag].is_string()) {
        if (auto bytes = base64::decode(value[binaryTag].get_ref<const std::string&>())) {
            return nlohmann::json::binary(std::move(*bytes));
        }
        return value;
    }
    if (value.is_array()) {
        auto array = nlohmann::json::array();
        for (const auto& element : value) array.push_back(fromFileForm(element));
        return array;
    }
    return value;
}

}  // namespace

FileDefaults::FileDefaults(std::filesystem::path file) : file_(std::move(file)) { load(); }

FileDefaults FileDefaults::standard() { return FileDefaults(storagepaths::settingsFile()); }

std::string FileDefaults::encode(const nlohmann::json& values) {
    auto form = nlohmann::json::object();
    for (const auto& [key, value] : values.items()) form[key] = toFileForm(value);
    return form.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<nlohmann::json> FileDefaults::decode(std::string_view text) {
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    auto values = nlohmann::json::object();
    for (const auto& [key, value] : parsed.items()) values[key] = fromFileForm(value);
    return values;
}

void FileDefaults::load() {
    privatefile::makePrivate(file_.parent_path());
    privatefile::removeStaleTemporaries(file_);
    const auto read = privatefile::readWhole(file_);
    if (read.status == privatefile::ReadStatus::missing) return;
    if (read.status == privatefile::ReadStatus::read) {
        if (auto values = decode(read.content)) {
            values_ = std::move(*values);
            return;
        }
    }
    damaged_ = true;
    storagelog::problem("Settings file " + file_.string() +
                        " could not be read; starting from defaults and keeping it as " +
                        privatefile::asidePath(file_).string());
}

std::optional<DefaultsValue> FileDefaults::object(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return *found;
}

Result<Ok, StorageError> FileDefaults::setObject(std::string_view key, DefaultsValue value) {
    values_[std::string(key)] = std::move(value);
    return persist();
}

Result<Ok, StorageError> FileDefaults::setObjects(Entries entries) {
    for (auto& [key, value] : entries) values_[key] = std::move(value);
    return persist();
}

Result<Ok, StorageError> FileDefaults::persist() {
    const auto old = damaged_ ? privatefile::OldContent::keepAsDamaged : privatefile::OldContent::replace;
    auto written = privatefile::writeAtomically(file_, encode(values_), old);
    if (!written) {
        storagelog::problem("Settings not saved: " + written.error().description());
        return written;
    }
    damaged_ = false;
    return written;
}

}  // namespace tone
