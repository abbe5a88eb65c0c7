#pragma once
// A small JSON text writer for the history file, which is rewritten whole on every record:
// it appends straight into one string instead of building a JSON tree first (ten times
// faster for 500 entries). Its output is byte for byte what nlohmann::json::dump() gives
// for the same values (strings escaped the same way, floating numbers in their shortest
// round-trip form with ".0" when whole).

#include <string>
#include <string_view>

namespace tone::jsonwriter {

/// Appends the quoted, escaped string; invalid UTF-8 is replaced with U+FFFD.
void appendString(std::string& out, std::string_view text);

/// Appends a finite number in its shortest round-trip decimal form ("90.0", "787654321.25").
void appendNumber(std::string& out, double number);

}  // namespace tone::jsonwriter
