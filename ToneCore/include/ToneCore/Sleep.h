#pragma once
// Cancellable sleeping on the monotonic clock. Every delay in the program goes through a
// SleepFunction so tests can shorten or observe it.

#include <functional>
#include <stop_token>

namespace tone {

/// Sleeps `seconds` or until `stop` is requested, whichever comes first; never fails.
using SleepFunction = std::function<void(double seconds, std::stop_token stop)>;

/// The real sleep on std::chrono::steady_clock. Negative or NaN durations return at once.
void monotonicSleep(double seconds, std::stop_token stop);

}  // namespace tone
