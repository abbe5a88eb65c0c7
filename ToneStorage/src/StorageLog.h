#pragma once
// Storage problems worth a line in the system log (a damaged file set aside, a write that
// failed). Messages name files and operations only, never stored values or keys.

#include <string_view>

namespace tone::storagelog {

void problem(std::string_view message);

}  // namespace tone::storagelog
