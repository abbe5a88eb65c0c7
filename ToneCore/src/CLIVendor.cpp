/*
 * Holds what differs between the two command-line tools: names, status arguments, hints and the
 * folders to search. It also keeps the user's path for each tool in CLIPaths, whose entries are
 * keyed by the same raw strings that represent a vendor in JSON.
 */
#include "ToneCore/CLIVendor.h"

#include <nlohmann/json.hpp>

#include "ToneCore/JsonRead.h"

namespace tone {
namespace {

// CLIPaths uses these strings as keys, so renaming one would leave paths saved under the old name
// unfound.
constexpr jsonread::RawValueTable<CLIVendor, 2> kTable{"CLIVendor", {"claudeCode", "codex"}};

}  // namespace

std::string_view rawValue(CLIVendor vendor) {
    return kTable.raw(vendor);
}

std::optional<CLIVendor> cliVendorFromRawValue(std::string_view raw) {
    return kTable.find(raw);
}

nlohmann::json toJson(CLIVendor vendor) {
    return kTable.encode(vendor);
}

Result<CLIVendor, JsonError> cliVendorFromJson(const nlohmann::json& json) {
    return kTable.decode(json);
}

std::string_view displayName(CLIVendor vendor) {
    // Here and in the functions below, whatever is not claudeCode is treated as Codex, so a
    // further vendor would need a branch in each of them.
    return vendor == CLIVendor::claudeCode ? "Claude Code" : "Codex";
}

std::string_view executableName(CLIVendor vendor) {
    return vendor == CLIVendor::claudeCode ? "claude" : "codex";
}

std::vector<std::string> statusArguments(CLIVendor vendor) {
    if (vendor == CLIVendor::claudeCode) return {"auth", "status", "--json"};
    return {"login", "status"};
}

std::string_view installHint(CLIVendor vendor) {
    return vendor == CLIVendor::claudeCode ? "Install Claude Code, then run `claude auth login`."
                                           : "Install Codex, then run `codex login`.";
}

std::string_view signInHint(CLIVendor vendor) {
    return vendor == CLIVendor::claudeCode ? "Run `claude auth login` in a terminal."
                                           : "Run `codex login` in a terminal.";
}

std::vector<std::filesystem::path> searchDirectories(CLIVendor vendor,
                                                     const std::filesystem::path& home) {
    std::vector<std::filesystem::path> folders{home / ".local/bin", home / ".claude/local",
                                               "/opt/homebrew/bin", "/usr/local/bin",
                                               home / ".bun/bin",   home / ".volta/bin"};
    // Goes in at index 1, so for Codex its own folder comes right after ~/.local/bin and ahead of
    // the rest; the other vendor's list stays as built.
    if (vendor == CLIVendor::codex) folders.insert(folders.begin() + 1, home / ".codex/bin");
    return folders;
}

CLIPaths::CLIPaths(const std::map<CLIVendor, std::string>& paths) {
    for (const auto& [vendor, path] : paths) byVendor[std::string(rawValue(vendor))] = path;
}

std::optional<std::string> CLIPaths::operator[](CLIVendor vendor) const {
    auto found = byVendor.find(std::string(rawValue(vendor)));
    // Nothing means no entry; a stored empty string is still returned as a value.
    if (found == byVendor.end()) return std::nullopt;
    return found->second;
}

void CLIPaths::set(CLIVendor vendor, std::optional<std::string> path) {
    std::string key(rawValue(vendor));
    if (path) {
        byVendor[key] = std::move(*path);
    } else {
        // Passing no path removes the entry, so the key also disappears from the JSON; erasing an
        // absent key does nothing.
        byVendor.erase(key);
    }
}

nlohmann::json CLIPaths::toJson() const {
    return jsonread::stringDictionaryJson(byVendor);
}

Result<CLIPaths, JsonError> CLIPaths::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<CLIPaths>([&] {
        CLIPaths paths;
        // The dictionary is taken over without matching its keys against `kTable`, so entries for
        // unknown vendors are not rejected here and `toJson` writes them out again.
        paths.byVendor = jsonread::stringDictionary(json);
        return paths;
    });
}

}  // namespace tone
