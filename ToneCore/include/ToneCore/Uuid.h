#pragma once
// A 128-bit identifier (RFC 4122). Its text form is the canonical 36 characters with upper-case
// hexadecimal digits; parsing accepts either case.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tone {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    /// A fresh random (version 4) identifier from the kernel's random source.
    static Uuid random();
    /// Parses the 8-4-4-4-12 form; none for anything else.
    static std::optional<Uuid> fromString(std::string_view text);
    /// The 8-4-4-4-12 form, upper case.
    std::string string() const;

    auto operator<=>(const Uuid&) const = default;
};

}  // namespace tone
