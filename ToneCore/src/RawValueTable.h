#pragma once
// Raw-value tables for enumerations whose cases run 0..N-1 and whose raw values equal the case
// names, with the strict string coding they share.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ToneCore/Result.h"

namespace tone::detail {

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

    nlohmann::json encode(E value) const { return std::string(raw(value)); }

    Result<E, JsonError> decode(const nlohmann::json& json) const {
        if (!json.is_string()) {
            return Failure{JsonError{"expected a string for " + std::string(typeName) + ", found " +
                                     json.type_name()}};
        }
        const auto& text = json.get_ref<const std::string&>();
        if (auto value = find(text)) return *value;
        return Failure{JsonError{"\"" + text + "\" is not a valid " + std::string(typeName)}};
    }
};

}  // namespace tone::detail
