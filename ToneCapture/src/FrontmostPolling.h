#pragma once
// Waiting for an application to come to the front after it was asked to.

#include "ToneCapture/PasteboardStrategies.h"

namespace tone {

/// Asks `frontmost` whether `bundleIdentifier` is in front (exact equality; no answer never
/// matches) up to `attempts` times with a sleep of `interval` after each miss, then once more.
inline QCoro::Task<bool> pollUntilFrontmost(FrontmostBundleIdentifierFunction frontmost, std::string bundleIdentifier,
                                            AsyncSleep sleep, double interval, int attempts) {
    const auto isFront = [&] {
        const auto front = frontmost();
        return front && *front == bundleIdentifier;
    };
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (isFront()) co_return true;
        co_await sleep(interval);
    }
    co_return isFront();
}

}  // namespace tone
