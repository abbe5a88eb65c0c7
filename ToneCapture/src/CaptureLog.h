#pragma once
// The capture channel of the system log, as this module writes to it. Never pass the
// selected text or any part of it.

#include <string>

namespace tone::capturelog {

void info(const std::string& message);
void error(const std::string& message);

}  // namespace tone::capturelog
