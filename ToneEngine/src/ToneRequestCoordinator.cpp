#include "ToneEngine/ToneRequestCoordinator.h"

#include "ToneEngine/EngineShutdown.h"

namespace tone {

ToneRequestCoordinator::Outcome ToneRequestCoordinator::run(const Operation& operation) {
    // Quitting cancels a judgement under way and every one asked for later.
    if (engineShutdownToken().stop_requested()) return Failure{ToneJudgeError::cancelled()};
    auto stop = std::make_shared<std::stop_source>();
    long long mine = 0;
    {
        std::lock_guard lock(mutex_);
        if (current_) current_->request_stop();
        mine = ++generation_;
        current_ = stop;
    }
    // The operation runs outside the lock so newer requests can enter and cancel it.
    const StopOrShutdown stopped(stop->get_token());
    Outcome outcome = operation(stopped.token());
    std::lock_guard lock(mutex_);
    if (generation_ != mine) return Failure{ToneJudgeError::cancelled()};
    current_.reset();
    return outcome;
}

long long ToneRequestCoordinator::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

bool ToneRequestCoordinator::isRunning() const {
    std::lock_guard lock(mutex_);
    return current_ != nullptr;
}

}  // namespace tone
