/*
 * Creates random UUIDs from the kernel's random source and converts them to and from the
 * 36-character text form. Parsing accepts hex digits in either case, while printing uses capitals,
 * so text in small letters does not come back unchanged.
 */
#include "ToneCore/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace tone {
namespace {

constexpr std::array<std::size_t, 4> dashPositions{8, 13, 18, 23};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDashPosition(std::size_t i) {
    for (auto position : dashPositions) if (i == position) return true;
    return false;
}

}  // namespace

Uuid Uuid::random() {
    Uuid id;
    std::size_t filled = 0;
    while (filled < id.bytes.size()) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so each call
        // continues at the first unfilled byte.
        const ssize_t got = ::getrandom(id.bytes.data() + filled, id.bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error("getrandom failed");
        filled += static_cast<std::size_t>(got);
    }
    // The mask keeps the random low half: 0xAB becomes 0x4B.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return id;
}

std::optional<Uuid> Uuid::fromString(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id;
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        // The first digit of a pair fills the high half and the second the low half, so "7f" gives
        // 0x70 and then 0x7F. The 36 characters less 4 dashes leave 32 digits, exactly 16 bytes.
        id.bytes[nibble / 2] = static_cast<std::uint8_t>(id.bytes[nibble / 2] | (nibble % 2 ? value : value << 4));
        ++nibble;
    }
    return id;
}

std::string Uuid::string() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Counted in bytes, these are the places dashPositions gives in characters: 4 bytes make 8
        // digits, and 6 bytes make 12 digits plus one dash, which is 13.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace tone
