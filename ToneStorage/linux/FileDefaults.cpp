/*
 * Keeps all settings in memory as one JSON object and rewrites the whole file on every set.
 * Loading fills two tables: the decoded values, which answer reads, and the original text of each
 * top-level member, which is written back unchanged until its key is set. Content that cannot be
 * used leaves the values empty and raises a flag, and the next write that succeeds sets the old
 * file aside and clears it.
 */
#include "ToneStorage/FileDefaults.h"

#include "ToneCore/Base64.h"

#include "JsonShape.h"
#include "StorageLog.h"
#include "ToneStorage/PrivateFile.h"
#include "ToneStorage/StoragePaths.h"

namespace tone {
namespace {

constexpr const char* binaryTag = "$binary";

// JSON text has no binary type, so bytes become an object with one tagged member: the bytes 1, 2,
// 3 are stored as {"$binary": "AQID"}. Lists are converted element by element; other values pass
// through as they are.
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
    // Only an object with this single member and a text in it is taken as binary data. Text that
    // does not decode leaves the object as it stands, so nothing is lost on load.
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

std::string FileDefaults::encode(const nlohmann::json& values, const WrittenForms& written) {
    constexpr auto replace = nlohmann::json::error_handler_t::replace;
    // One member a line, indented as nlohmann's dump(2) indents the whole object.
    std::string out = "{";
    for (const auto& [key, value] : values.items()) {
        // A size of 1 means that only the opening brace is there, so the first member gets no
        // comma before it.
        out += out.size() == 1 ? "\n  " : ",\n  ";
        // Invalid UTF-8 is replaced, since the default handler would throw out of a save.
        out += nlohmann::json(key).dump(-1, ' ', false, replace);
        out += ": ";
        // A value not set since loading keeps its spelling: 1.50 stays 1.50, where a fresh dump
        // would give 1.5.
        if (const auto found = written.find(key); found != written.end()) {
            out += found->second;
            continue;
        }
        for (const char c : toFileForm(value).dump(2, ' ', false, replace)) {
            out += c;
            if (c == '\n') out += "  ";  // strings hold no raw line breaks: these are the layout's
        }
    }
    // With no members at all the result is "{}" and a line break.
    out += out.size() == 1 ? "}\n" : "\n}\n";
    return out;
}

std::optional<nlohmann::json> FileDefaults::decode(std::string_view text) {
    // The conversion below recurses once per level: the depth is bounded before it runs.
    if (jsonshape::nestingDepth(text, maximumDepth) > maximumDepth) return std::nullopt;
    // Parsing without exceptions turns malformed text into a discarded value, which is refused
    // below together with a top level that is not an object.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    auto values = nlohmann::json::object();
    for (const auto& [key, value] : parsed.items()) values[key] = fromFileForm(value);
    return values;
}

void FileDefaults::load() {
    privatefile::makePrivate(file_.parent_path());
    privatefile::removeStaleTemporaries(file_);
    // The assignment is intended: the problem is kept for later queries, and loading goes on
    // because a file that cannot be written may still be readable.
    if ((writeProblem_ = privatefile::unwritableLink(file_))) {
        storagelog::problem(
            "Settings file " + file_.string() +
            " is a link that cannot be written through; settings will not be saved: " +
            writeProblem_->description());
    }
    const auto read = privatefile::readWhole(file_, maximumFileSize);
    // A missing file is an ordinary first start, with no values and nothing to set aside.
    if (read.status == privatefile::ReadStatus::missing) return;
    if (read.status == privatefile::ReadStatus::read) {
        if (auto values = decode(read.content)) {
            values_ = std::move(*values);
            for (const auto& member : jsonshape::topLevelMembers(read.content)) {
                // The key arrives as a JSON literal with quotes and escapes. Parsing it gives the
                // same key that the decoded values use, which encode() needs to find the text
                // again.
                const auto key = nlohmann::json::parse(member.key, nullptr, false);
                if (key.is_string()) asRead_[key.get<std::string>()] = std::string(member.value);
            }
            return;
        }
    }
    if (writeProblem_) return;  // the link, not its content, is at fault: nothing to set aside
    // Nothing is moved yet: the damaged file stays in place until a write replaces it.
    damaged_ = true;
    const std::string fault =
        read.status == privatefile::ReadStatus::tooLarge
            ? " is larger than " + std::to_string(maximumFileSize / (1024 * 1024)) + " MB"
            : " could not be read";
    storagelog::problem("Settings file " + file_.string() + fault +
                        "; starting from defaults and keeping it as " +
                        privatefile::asidePath(file_).string());
}

std::optional<DefaultsValue> FileDefaults::object(std::string_view key) const {
    // A key stored as null is still found and returned as a null value; only a missing key gives
    // none.
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return *found;
}

Result<Ok, StorageError> FileDefaults::setObject(std::string_view key, DefaultsValue value) {
    // The text read from the file must go before persist() runs, or encode() would write the old
    // value again.
    if (const auto found = asRead_.find(key); found != asRead_.end()) asRead_.erase(found);
    values_[std::string(key)] = std::move(value);
    return persist();
}

Result<Ok, StorageError> FileDefaults::setObjects(Entries entries) {
    // When a key occurs twice in the entries, the later value wins. Writing waits until all are in
    // place, so the file gets them together.
    for (auto& [key, value] : entries) {
        asRead_.erase(key);
        values_[key] = std::move(value);
    }
    return persist();
}

Result<Ok, StorageError> FileDefaults::persist() {
    const auto old = damaged_ ? privatefile::OldContent::keepAsDamaged : privatefile::OldContent::replace;
    auto written = privatefile::writeAtomically(file_, encode(values_, asRead_), old);
    // On failure the new values stay in memory and the damage flag stays up, so a later write
    // still saves them and still keeps the damaged file.
    if (!written) {
        storagelog::problem("Settings not saved: " + written.error().description());
        return written;
    }
    // The file now holds good content, which the next write must replace without setting it aside
    // as damaged.
    damaged_ = false;
    writeProblem_.reset();
    return written;
}

}  // namespace tone
