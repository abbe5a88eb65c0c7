#include "ToneCore/Sleep.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace tone {

void monotonicSleep(double seconds, std::stop_token stop) {
    if (!(seconds > 0) || stop.stop_requested()) return;
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + duration_cast<steady_clock::duration>(
                                                    duration<double>(std::min(seconds, 1e7)));
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Nothing ever notifies: the wait ends at the deadline or when stop is requested.
    wake.wait_until(lock, stop, deadline, [] { return false; });
}

}  // namespace tone
