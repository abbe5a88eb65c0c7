/*
 * Translates a stored key combination, a key code plus modifier flags, into what X11 needs, into a
 * label for the user, and to and from JSON. Two fixed tables drive both the keysym and the label:
 * one for named keys, one for letters and digits. They share no key code, so the order of lookup
 * does not matter as long as a new key goes into only one of them.
 */
#include "ToneCapture/KeyCombo.h"

#include <array>
#include <map>

namespace tone {

namespace {

// X11 modifier masks (ShiftMask, ControlMask, Mod1Mask, Mod4Mask) without the X11 headers.
constexpr unsigned int xShift = 1U << 0;
constexpr unsigned int xControl = 1U << 2;
constexpr unsigned int xMod1 = 1U << 3;
constexpr unsigned int xMod4 = 1U << 6;

struct KeyEntry {
    const char* name;
    unsigned long keysym;
};

const std::map<std::uint16_t, KeyEntry>& specialKeys() {
    static const std::map<std::uint16_t, KeyEntry> table{
        {36, {"Return", 0xff0d}}, {48, {"Tab", 0xff09}},  {49, {"Space", 0x0020}}, {51, {"Backspace", 0xff08}},
        {53, {"Esc", 0xff1b}},    {123, {"←", 0xff51}},  {124, {"→", 0xff53}},   {125, {"↓", 0xff54}},
        {126, {"↑", 0xff52}},
    };
    return table;
}

const std::map<std::uint16_t, char>& lettersAndDigits() {
    static const std::map<std::uint16_t, char> table{
        {0, 'A'},  {11, 'B'}, {8, 'C'},  {2, 'D'},  {14, 'E'}, {3, 'F'},  {5, 'G'},  {4, 'H'},  {34, 'I'},
        {38, 'J'}, {40, 'K'}, {37, 'L'}, {46, 'M'}, {45, 'N'}, {31, 'O'}, {35, 'P'}, {12, 'Q'}, {15, 'R'},
        {1, 'S'},  {17, 'T'}, {32, 'U'}, {9, 'V'},  {13, 'W'}, {7, 'X'},  {16, 'Y'}, {6, 'Z'},  {29, '0'},
        {18, '1'}, {19, '2'}, {20, '3'}, {21, '4'}, {23, '5'}, {22, '6'}, {26, '7'}, {28, '8'}, {25, '9'},
    };
    return table;
}

}  // namespace

// The command flag becomes Control and the control flag becomes Super, so command plus shift gives
// 4 | 1 = 5. Other bits are ignored.
unsigned int KeyCombo::x11Modifiers() const {
    unsigned int mask = 0;
    if (rawModifiers & shiftFlag) mask |= xShift;
    if (rawModifiers & controlFlag) mask |= xMod4;
    if (rawModifiers & optionFlag) mask |= xMod1;
    if (rawModifiers & commandFlag) mask |= xControl;
    return mask;
}

// The modifiers come in a fixed order, whatever the flags: key code 8 with shift and command reads
// "Ctrl+Shift+C". The names must stay in step with the mapping in x11Modifiers.
std::string KeyCombo::displayString() const {
    std::string text;
    if (rawModifiers & controlFlag) text += "Super+";
    if (rawModifiers & commandFlag) text += "Ctrl+";
    if (rawModifiers & optionFlag) text += "Alt+";
    if (rawModifiers & shiftFlag) text += "Shift+";
    return text + keyName(keyCode);
}

// Gives nothing for a key code in neither table. Key code 8 finds 'C', and 67 - 65 + 97 = 99 is
// the keysym of 'c'.
std::optional<unsigned long> KeyCombo::keysym() const {
    if (auto special = specialKeys().find(keyCode); special != specialKeys().end()) {
        return special->second.keysym;
    }
    if (auto letter = lettersAndDigits().find(keyCode); letter != lettersAndDigits().end()) {
        const char c = letter->second;
        // Letter keysyms are the lower-case ASCII codes; digits are their ASCII codes.
        return static_cast<unsigned long>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return std::nullopt;
}

// A code in neither table still gets a label, for example "Key 200", although keysym has no answer
// for it.
std::string KeyCombo::keyName(std::uint16_t keyCode) {
    if (auto special = specialKeys().find(keyCode); special != specialKeys().end()) {
        return special->second.name;
    }
    if (auto letter = lettersAndDigits().find(keyCode); letter != lettersAndDigits().end()) {
        return std::string(1, letter->second);
    }
    return "Key " + std::to_string(keyCode);
}

nlohmann::json KeyCombo::toJson() const { return {{"keyCode", keyCode}, {"rawModifiers", rawModifiers}}; }

Result<KeyCombo, JsonError> KeyCombo::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) {
        return Failure{JsonError{"a key combination must be an object"}};
    }
    for (const char* key : {"keyCode", "rawModifiers"}) {
        // Negative numbers, fractions and strings are refused here, so the conversions below
        // cannot throw on a wrong type.
        if (!json.contains(key) || !json.at(key).is_number_unsigned()) {
            return Failure{JsonError{std::string("missing or invalid \"") + key + "\""}};
        }
    }
    const auto code = json.at("keyCode").get<std::uint64_t>();
    // Checked while still 64 bits wide: cast first, 65572 would wrap to 36 and pass as Return.
    if (code > 0xFFFF) {
        return Failure{JsonError{"\"keyCode\" is out of range"}};
    }
    // The modifiers are taken as they are; unknown bits are kept but affect neither the X11 mask
    // nor the label.
    return KeyCombo{static_cast<std::uint16_t>(code), json.at("rawModifiers").get<std::uint64_t>()};
}

}  // namespace tone
