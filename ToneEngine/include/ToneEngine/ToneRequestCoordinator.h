#pragma once
// Makes the newest judge request win: starting a request cancels the one still running, and a
// request that was overtaken fails with `cancelled` whatever its operation yielded. Safe to
// share between threads.

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

#include "ToneEngine/ToneJudge.h"

namespace tone {

class ToneRequestCoordinator {
public:
    using Outcome = Result<ToneVerdict, ToneJudgeError>;
    /// The judge operation; it must watch its stop token, which is requested when a newer
    /// request arrives.
    using Operation = std::function<Outcome(std::stop_token)>;

    /// Runs `operation` on the calling (worker) thread and answers its outcome, or `cancelled`
    /// when a newer request started meanwhile.
    Outcome run(const Operation& operation);

    /// How many requests have been started.
    long long generation() const;
    /// Whether a request is running.
    bool isRunning() const;

private:
    mutable std::mutex mutex_;
    long long generation_ = 0;
    std::shared_ptr<std::stop_source> current_;
};

}  // namespace tone
