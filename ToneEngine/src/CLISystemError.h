#pragma once
// The system's description of an error number, thread-safe.

#include <string.h>

#include <string>

namespace tone::detail {

inline std::string systemErrorText(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);  // GNU form: answers the text
}

}  // namespace tone::detail
