#pragma once
// Strict JSON reading for the value types of every module. The readers throw a private failure that
// `decodeStrict` turns into a tone::JsonError, so a decoder reads like the JSON form it checks:
// every required key present with the right type, optional keys absent or null.

#include "ToneCore/Result.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tone::jsonread {

using nlohmann::json;

/// Thrown by the readers below; `path` names where in the document the fault sits.
struct DecodeFailure {
    std::string message;
    std::string path;
};

[[noreturn]] void fail(std::string message);

/// Fails unless the value is an object; `expected` names what was being read.
void expectObject(const json& value, std::string_view expected);

/// The member `key` of an object; fails when it is missing.
const json& required(const json& object, std::string_view key);

/// The member `key`, or nothing when it is missing or null.
const json* optional(const json& object, std::string_view key);

std::string string(const json& value);
bool boolean(const json& value);
double number(const json& value);
/// An integer; a float with no fraction part (1.0) reads as well.
std::int64_t integer(const json& value);

std::string stringAt(const json& object, std::string_view key);
bool booleanAt(const json& object, std::string_view key);
double numberAt(const json& object, std::string_view key);
std::int64_t integerAt(const json& object, std::string_view key);
std::optional<std::string> optionalStringAt(const json& object, std::string_view key);
std::optional<bool> optionalBooleanAt(const json& object, std::string_view key);

/// Runs `read` on a nested value; a failure inside gets `piece` put in front of its path.
template <class Read>
auto nested(std::string_view piece, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (DecodeFailure& failure) {
        const bool index = !failure.path.empty() && failure.path.front() == '[';
        failure.path =
            std::string(piece) + (failure.path.empty() || index ? "" : ".") + failure.path;
        throw;
    }
}

/// The member `key`, read with `read`; a failure names the key in its path.
template <class Read>
auto memberAt(const json& object, std::string_view key, Read&& read) {
    const json& member = required(object, key);
    return nested(key, [&] { return read(member); });
}

/// The member `key` read with `read`, or nothing when it is missing or null.
template <class Read>
auto optionalMemberAt(const json& object, std::string_view key, Read&& read)
    -> std::optional<decltype(read(object))> {
    const json* member = optional(object, key);
    if (!member) return std::nullopt;
    return nested(key, [&] { return read(*member); });
}

/// Reads every element of an array with `readElement`, in order.
template <class ReadElement>
auto arrayOf(const json& value, ReadElement&& readElement) {
    using Element = decltype(readElement(value));
    if (!value.is_array())
        fail(std::string("Expected an array but found ") + value.type_name() + ".");
    std::vector<Element> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        out.push_back(nested("[" + std::to_string(i) + "]", [&] { return readElement(value[i]); }));
    return out;
}

/// The member `key`, read as an array with `readElement`.
template <class ReadElement>
auto arrayAt(const json& object, std::string_view key, ReadElement&& readElement) {
    return memberAt(object, key, [&](const json& member) { return arrayOf(member, readElement); });
}

/// A bare object whose values are all strings, as the per-source model and agent path tables
/// store them.
std::map<std::string, std::string> stringDictionary(const json& value);
json stringDictionaryJson(const std::map<std::string, std::string>& entries);

/// The description of a failure: the message, then where it happened.
std::string describe(const DecodeFailure& failure);

/// Runs a strict decoder and turns its failure into a JsonError.
template <class T, class Read>
Result<T, JsonError> decodeStrict(Read&& read) {
    try {
        return read();
    } catch (const DecodeFailure& failure) {
        return Failure{JsonError{describe(failure)}};
    } catch (const json::exception& error) {
        return Failure{JsonError{error.what()}};
    }
}

/// Raw-value table of an enumeration whose cases run 0..N-1 and whose raw values equal the case
/// names, with the strict string coding they share.
template <class E, std::size_t N>
struct RawValueTable {
    std::string_view typeName;
    std::array<std::string_view, N> names;

    std::string_view raw(E value) const { return names.at(static_cast<std::size_t>(value)); }

    std::optional<E> find(std::string_view raw) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] == raw) return static_cast<E>(i);
        }
        return std::nullopt;
    }

    json encode(E value) const { return std::string(raw(value)); }

    /// Strict reader for use inside other readers.
    E read(const json& value) const {
        const std::string text = string(value);
        if (auto found = find(text)) return *found;
        fail("\"" + text + "\" is not a valid " + std::string(typeName) + ".");
    }

    E readAt(const json& object, std::string_view key) const {
        return memberAt(object, key, [this](const json& member) { return read(member); });
    }

    Result<E, JsonError> decode(const json& value) const {
        return decodeStrict<E>([&] { return read(value); });
    }
};

}  // namespace tone::jsonread
