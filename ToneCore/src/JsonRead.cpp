/*
 * Implements strict JSON readers that either return a value of the requested type or throw a
 * DecodeFailure. The plain readers check one value, and the At variants take an object and a key
 * and apply the matching plain reader to that member. A failure starts with an empty path,
 * enclosing calls to nested put keys and indexes in front of it as it unwinds, and describe
 * finally joins message and path.
 */
#include "ToneCore/JsonRead.h"

#include <cmath>
#include <limits>

namespace tone::jsonread {
namespace {

[[noreturn]] void mismatch(std::string_view expected, const json& found) {
    fail("Expected " + std::string(expected) + " but found " + found.type_name() + ".");
}

}  // namespace

void fail(std::string message) {
    throw DecodeFailure{std::move(message), {}};
}

void expectObject(const json& value, std::string_view expected) {
    if (!value.is_object()) mismatch(expected, value);
}

// A member holding null counts as present here, so its type check is left to whichever reader
// receives it. The result is a reference into `object`, which must outlive it.
const json& required(const json& object, std::string_view key) {
    expectObject(object, "an object");
    const auto found = object.find(key);
    if (found == object.end()) fail("No value for the required key \"" + std::string(key) + "\".");
    return *found;
}

const json* optional(const json& object, std::string_view key) {
    expectObject(object, "an object");
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::string string(const json& value) {
    if (!value.is_string()) mismatch("a string", value);
    return value.get<std::string>();
}

bool boolean(const json& value) {
    if (!value.is_boolean()) mismatch("a boolean", value);
    return value.get<bool>();
}

double number(const json& value) {
    if (!value.is_number()) mismatch("a number", value);
    return value.get<double>();
}

std::int64_t integer(const json& value) {
    if (value.is_number_integer()) {
        // The range test has to come before the signed read: 9223372036854775808 would otherwise
        // wrap to a negative number instead of failing.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            fail("The number does not fit a 64-bit integer.");
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // 1.0 reads as 1; 1.5 or 1e300 does not.
        const double d = value.get<double>();
        // The bound sits a little under 2^63, about 9.223e18, so the cast cannot overflow. NaN
        // fails the first comparison and infinity the second.
        if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return std::int64_t(d);
        fail("The number " + value.dump() + " is not an integer.");
    }
    mismatch("an integer", value);
}

std::string stringAt(const json& object, std::string_view key) {
    return memberAt(object, key, string);
}

bool booleanAt(const json& object, std::string_view key) {
    return memberAt(object, key, boolean);
}

double numberAt(const json& object, std::string_view key) {
    return memberAt(object, key, number);
}

std::int64_t integerAt(const json& object, std::string_view key) {
    return memberAt(object, key, integer);
}

std::optional<std::string> optionalStringAt(const json& object, std::string_view key) {
    return optionalMemberAt(object, key, string);
}

std::optional<bool> optionalBooleanAt(const json& object, std::string_view key) {
    return optionalMemberAt(object, key, boolean);
}

std::map<std::string, std::string> stringDictionary(const json& value) {
    expectObject(value, "an object");
    std::map<std::string, std::string> entries;
    // Plain references, not a structured binding: clang 14 cannot capture a binding in a lambda.
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const json& member = it.value();
        // nested adds the key to the failure's path, so a member "k" holding 3 is described as
        // "Expected a string but found number. (at k)".
        entries.emplace(key, nested(key, [&] { return string(member); }));
    }
    return entries;
}

json stringDictionaryJson(const std::map<std::string, std::string>& entries) {
    auto object = json::object();
    for (const auto& [key, value] : entries) object[key] = value;
    return object;
}

std::string describe(const DecodeFailure& failure) {
    if (failure.path.empty()) return failure.message;
    return failure.message + " (at " + failure.path + ")";
}

}  // namespace tone::jsonread
