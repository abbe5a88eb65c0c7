#pragma once
// The user defaults of the running program: one JSON file, $XDG_CONFIG_HOME/Quorvel/
// settings.json (folder 0700, file 0600), rewritten atomically on every set.
//
// File form: one JSON object of key to value. Booleans, integers, texts and lists keep their
// JSON types; binary data is tagged as {"$binary": "<base64>"}. Values of any other form are
// kept as they are and read as "wrong type". A value that no set has replaced since the file
// was read is written back exactly as it was read, so a value of another program or version
// never grows.
//
// A file that cannot be read or parsed, nests deeper than `maximumDepth` or is larger than
// `maximumFileSize` is logged, the store starts empty (every setting at its default), and the
// damaged file is kept as settings.json.bad (earlier ones as .bad.1 and .bad.2) when the
// first write replaces it. A settings.json that is a symbolic link is written through and
// stays a link; a link that cannot be written through (a loop, a target in a missing folder)
// is logged and reported by writeProblem() from the start. Opening the store makes the
// Quorvel folder private (0700) when it is not.

#include "ToneStorage/UserDefaults.h"

#include <cstddef>
#include <filesystem>
#include <map>

namespace tone {

class FileDefaults final : public UserDefaults {
public:
    /// A thousand times what a person's settings come to; a larger file is not read.
    static constexpr std::size_t maximumFileSize = 4 * 1024 * 1024;
    /// The program writes values two levels deep (a list in the object); anything deeper than
    /// this is no settings file. It also bounds the conversion of values, which recurses.
    static constexpr std::size_t maximumDepth = 32;

    explicit FileDefaults(std::filesystem::path file);

    /// The store over the standard settings file.
    static FileDefaults standard();

    std::optional<DefaultsValue> object(std::string_view key) const override;
    Result<Ok, StorageError> setObject(std::string_view key, DefaultsValue value) override;
    Result<Ok, StorageError> setObjects(Entries entries) override;
    std::optional<StorageError> writeProblem() const override { return writeProblem_; }

    const std::filesystem::path& file() const { return file_; }
    /// True while a damaged file found at load still waits to be set aside.
    bool holdsDamagedFile() const { return damaged_; }

    /// Values by key as they were written in a file.
    using WrittenForms = std::map<std::string, std::string, std::less<>>;

    /// The file form of the values (tags binary data); a value with a written form is written
    /// in that form. And back: none when the text is not an object or nests too deeply.
    static std::string encode(const nlohmann::json& values, const WrittenForms& written = {});
    static std::optional<nlohmann::json> decode(std::string_view text);

private:
    void load();
    Result<Ok, StorageError> persist();

    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();
    WrittenForms asRead_;  // the values no set has replaced, as the file had them
    bool damaged_ = false;
    std::optional<StorageError> writeProblem_;
};

}  // namespace tone
