/*
 * Appends JSON strings and floating numbers to a string the caller owns. Strings are copied in
 * runs between characters that need escaping, after a repair step if they are not valid UTF-8.
 */
#include "JsonWriter.h"

#include "ToneCore/Text.h"

#include <glib.h>

#include <charconv>
#include <cmath>

namespace tone::jsonwriter {
namespace {

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void appendEscape(std::string& out, unsigned char c) {
    switch (c) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

void appendValid(std::string& out, std::string_view text) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needsEscape(c)) continue;
        out.append(text.substr(runStart, i - runStart));
        appendEscape(out, c);
        runStart = i + 1;
    }
    out.append(text.substr(runStart));
}

}  // namespace

void appendString(std::string& out, std::string_view text) {
    out += '"';
    // Given an explicit length, g_utf8_validate also rejects a zero byte, so such text takes the
    // second path too.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        appendValid(out, text);
    } else {
        appendValid(out, text::validUtf8(text));
    }
    out += '"';
}

void appendNumber(std::string& out, double number) {
    // JSON has no form for infinity or NaN; they come out as 0.0.
    if (!std::isfinite(number)) number = 0;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    const std::string_view written(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += written;
    // 90 is written as "90" and gets ".0", while 1e+22 already shows by its exponent that it is
    // floating.
    if (written.find_first_of(".e") == std::string_view::npos) out += ".0";
}

}  // namespace tone::jsonwriter
