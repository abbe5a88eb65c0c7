/*
 * Typed getters and setters layered on object and setObject, which the concrete store overrides. A
 * getter answers none both for a missing key and for a value of another type, so callers cannot
 * tell the two apart. A setter wraps its value and passes the store's result on unchanged.
 */
#include "ToneStorage/UserDefaults.h"

#include <cmath>
#include <limits>

namespace tone {

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
    auto value = object(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
    using Limits = std::numeric_limits<std::int64_t>;
    auto value = object(key);
    if (!value) return std::nullopt;
    // Must come before the signed test, because is_number_integer is also true for unsigned
    // numbers: 2^64-1 would then convert to -1 instead of being held at the maximum.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(Limits::max()) ? Limits::max() : static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (!value->is_number_float()) return std::nullopt;
    const double number = value->get<double>();
    // Only whole numbers pass: 3.0 gives 3, while 3.5 gives none. Infinity equals its own
    // truncation, hence the separate finite test.
    if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
    // 2^63 is the first double beyond the range; every double below it converts exactly.
    if (number >= 0x1p63) return Limits::max();
    // Strict, unlike the upper test, because -2^63 itself fits the range.
    if (number < -0x1p63) return Limits::min();
    return static_cast<std::int64_t>(number);
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
    auto value = object(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> UserDefaults::stringList(std::string_view key) const {
    auto value = object(key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> list;
    list.reserve(value->size());
    for (const auto& element : *value) {
        // One element of another type rejects the whole list instead of shortening it; an empty
        // array is still a valid, empty list.
        if (!element.is_string()) return std::nullopt;
        list.push_back(element.get<std::string>());
    }
    return list;
}

std::optional<Bytes> UserDefaults::data(std::string_view key) const {
    auto value = object(key);
    if (!value || !value->is_binary()) return std::nullopt;
    const auto& binary = value->get_binary();
    return Bytes(binary.begin(), binary.end());
}

Result<Ok, StorageError> UserDefaults::setBool(std::string_view key, bool value) {
    return setObject(key, DefaultsValue(value));
}

Result<Ok, StorageError> UserDefaults::setInteger(std::string_view key, std::int64_t value) {
    return setObject(key, DefaultsValue(value));
}

Result<Ok, StorageError> UserDefaults::setString(std::string_view key, std::string value) {
    return setObject(key, DefaultsValue(std::move(value)));
}

Result<Ok, StorageError> UserDefaults::setStringList(std::string_view key, std::vector<std::string> value) {
    return setObject(key, DefaultsValue(std::move(value)));
}

Result<Ok, StorageError> UserDefaults::setData(std::string_view key, Bytes value) {
    // Without binary() the bytes would be stored as an array of numbers, which data() does not
    // accept.
    return setObject(key, DefaultsValue::binary(std::move(value)));
}

}  // namespace tone
