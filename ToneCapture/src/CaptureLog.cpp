/*
 * Forwards messages unchanged to the capture channel of Diagnostics, at info or error level.
 */
#include "CaptureLog.h"

#include "ToneCore/Diagnostics.h"

namespace tone::capturelog {

void info(const std::string& message) { Diagnostics::capture.info(message); }
void error(const std::string& message) { Diagnostics::capture.error(message); }

}  // namespace tone::capturelog
