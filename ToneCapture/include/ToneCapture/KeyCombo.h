#pragma once
// A keyboard shortcut: a virtual key code of the portable ANSI key table and modifier flags.
// Command is the program's primary modifier and maps to Ctrl on Linux, so the default
// Command-Shift-T reads "Ctrl+Shift+T".

#include "ToneCore/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tone {

struct KeyCombo {
    static constexpr std::uint64_t shiftFlag = 0x20000;
    static constexpr std::uint64_t controlFlag = 0x40000;
    static constexpr std::uint64_t optionFlag = 0x80000;
    static constexpr std::uint64_t commandFlag = 0x100000;

    std::uint16_t keyCode = 0;
    std::uint64_t rawModifiers = 0;

    static KeyCombo defaultCombo() { return KeyCombo{17, commandFlag | shiftFlag}; }

    /// The X11 modifier mask: command -> Control, shift -> Shift, option -> Mod1 (Alt),
    /// control -> Mod4 (Super); other flags (caps lock, function, keypad) are dropped.
    unsigned int x11Modifiers() const;
    /// "Ctrl+Shift+T" for the default, modifiers in the order Super, Ctrl, Alt, Shift.
    std::string displayString() const;
    /// The X11 key symbol of the key code, or nothing for a code outside the tables.
    std::optional<unsigned long> keysym() const;
    static std::string keyName(std::uint16_t keyCode);

    nlohmann::json toJson() const;
    static Result<KeyCombo, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const KeyCombo&) const = default;
};

}  // namespace tone
