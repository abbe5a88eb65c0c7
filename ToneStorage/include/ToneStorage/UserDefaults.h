#pragma once
// The user-defaults layer: a persistent key-value store whose values keep their type.
// Booleans, integers, texts, lists of texts and binary data are told apart, and a missing
// key is told apart from a stored value of another type. Values are nlohmann::json; binary
// data is a json binary value. Nothing is ever removed.

#include "ToneCore/Result.h"
#include "ToneStorage/StorageError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tone {

using DefaultsValue = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    /// The stored value of any type, or none when the key is missing.
    virtual std::optional<DefaultsValue> object(std::string_view key) const = 0;

    /// Stores the value under the key and persists it at once.
    virtual Result<Ok, StorageError> setObject(std::string_view key, DefaultsValue value) = 0;

    /// Stores several values and persists them in one write: a reader or a crash sees all of
    /// them or none.
    using Entries = std::vector<std::pair<std::string, DefaultsValue>>;
    virtual Result<Ok, StorageError> setObjects(Entries entries) = 0;

    /// Why no write can succeed, when that is known before any write is tried; none otherwise.
    virtual std::optional<StorageError> writeProblem() const { return std::nullopt; }

    // Typed reads: none when the key is missing or holds a value of another type.
    std::optional<bool> boolean(std::string_view key) const;
    /// A whole number (an integral floating value counts), saturated to the 64-bit range; none
    /// for fractions, infinities and other types.
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    /// All or nothing: none when the value is not a list or any element is not a text.
    std::optional<std::vector<std::string>> stringList(std::string_view key) const;
    std::optional<Bytes> data(std::string_view key) const;

    // Typed writes.
    Result<Ok, StorageError> setBool(std::string_view key, bool value);
    Result<Ok, StorageError> setInteger(std::string_view key, std::int64_t value);
    Result<Ok, StorageError> setString(std::string_view key, std::string value);
    Result<Ok, StorageError> setStringList(std::string_view key, std::vector<std::string> value);
    Result<Ok, StorageError> setData(std::string_view key, Bytes value);
};

}  // namespace tone
