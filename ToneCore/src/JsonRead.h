#pragma once
// Strict JSON reading for the core value types. The readers throw a private failure that
// `decodeStrict` turns into a tone::JsonError, so a decoder reads like the JSON form it checks:
// every required key present with the right type, optional keys absent or null.

#include "ToneCore/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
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
    const json& member = required(object, key);
    return nested(key, [&] { return arrayOf(member, readElement); });
}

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

}  // namespace tone::jsonread
