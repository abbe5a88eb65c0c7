#pragma once
// The user defaults of the running program: one JSON file, $XDG_CONFIG_HOME/Quorvel/
// settings.json (folder 0700, file 0600), rewritten atomically on every set.
//
// File form: one JSON object of key to value. Booleans, integers, texts and lists keep their
// JSON types; binary data is tagged as {"$binary": "<base64>"}. Values of any other form are
// kept as they are and read as "wrong type". A file that cannot be read or parsed is logged,
// the store starts empty (every setting at its default), and the damaged file is kept as
// settings.json.bad (earlier ones as .bad.1 and .bad.2) when the first write replaces it.
// A settings.json that is a symbolic link is written through and stays a link. Opening the
// store makes the Quorvel folder private (0700) when it is not.

#include "ToneStorage/UserDefaults.h"

#include <filesystem>

namespace tone {

class FileDefaults final : public UserDefaults {
public:
    explicit FileDefaults(std::filesystem::path file);

    /// The store over the standard settings file.
    static FileDefaults standard();

    std::optional<DefaultsValue> object(std::string_view key) const override;
    Result<Ok, StorageError> setObject(std::string_view key, DefaultsValue value) override;
    Result<Ok, StorageError> setObjects(Entries entries) override;

    const std::filesystem::path& file() const { return file_; }
    /// True while a damaged file found at load still waits to be set aside.
    bool holdsDamagedFile() const { return damaged_; }

    /// The file form of the values (tags binary data), and back (none when not an object).
    static std::string encode(const nlohmann::json& values);
    static std::optional<nlohmann::json> decode(std::string_view text);

private:
    void load();
    Result<Ok, StorageError> persist();

    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();
    bool damaged_ = false;
};

}  // namespace tone
