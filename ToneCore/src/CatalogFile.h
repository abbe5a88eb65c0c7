#pragma once
// Shared loading of the bundled catalogue files ({"schemaVersion": 1, "<list>": [...]}): read the
// whole file, decode the whole document strictly, and only then look at the version.

#include "ToneCore/Result.h"

#include "ToneCore/JsonRead.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tone::catalog {

inline constexpr std::int64_t supportedSchemaVersion = 1;

/// The file's bytes, or nothing when it is not a regular file or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

/// Loads a catalogue whose entries sit in the array `listKey`, each read by `readEntry`.
/// `Error` offers resourceMissing(), decodingFailed(description) and
/// unsupportedSchemaVersion(version). The version is an integer; 1.0 reads as 1.
template <class Error, class ReadEntry>
auto load(const std::filesystem::path& file, std::string_view listKey, ReadEntry readEntry)
    -> Result<std::vector<decltype(readEntry(nlohmann::json()))>, Error> {
    using Item = decltype(readEntry(nlohmann::json()));
    struct Document {
        std::int64_t schemaVersion;
        std::vector<Item> items;
    };
    const auto bytes = readWholeFile(file);
    if (!bytes) return Failure{Error::resourceMissing()};
    auto document = jsonread::decodeStrict<Document>([&] {
        const auto json = nlohmann::json::parse(*bytes);
        jsonread::expectObject(json, "a catalogue object");
        const auto version = jsonread::integerAt(json, "schemaVersion");
        return Document{version, jsonread::arrayAt(json, listKey, readEntry)};
    });
    if (!document.ok()) return Failure{Error::decodingFailed(document.error().description)};
    if (document.value().schemaVersion != supportedSchemaVersion)
        return Failure{Error::unsupportedSchemaVersion(document.value().schemaVersion)};
    return std::move(document).value().items;
}

/// Runs a bundled catalogue's `builtIn` without failing: its entries, or none and the error.
/// `Outcome` is the catalogue's {entries, optional error} pair.
template <class Outcome, class BuiltIn>
Outcome loadWithoutFailing(BuiltIn builtIn) {
    using Error = typename decltype(std::declval<Outcome>().error)::value_type;
    try {
        auto items = builtIn();
        if (!items.ok()) return {{}, items.error()};
        return {std::move(items).value(), std::nullopt};
    } catch (const std::exception& error) {
        return {{}, Error::decodingFailed(error.what())};
    }
}

}  // namespace tone::catalog
