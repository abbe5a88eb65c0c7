#pragma once
// Quitting ends the engine's work with the program. Once requestEngineShutdown() has been
// called, every agent's process group is stopped, every HTTP transfer aborted and every tone
// judgement cancelled, whether it is running or starts later: nothing of the engine keeps the
// program (or a child of it) alive after its event loop has ended.

#include <stop_token>

namespace tone {

/// One way: there is no going back from it.
void requestEngineShutdown();

/// Requested by requestEngineShutdown().
std::stop_token engineShutdownToken();

/// A stop token requested when `stop` is, or when the engine shuts down; valid while this
/// object lives.
class StopOrShutdown {
public:
    explicit StopOrShutdown(std::stop_token stop);
    StopOrShutdown(const StopOrShutdown&) = delete;
    StopOrShutdown& operator=(const StopOrShutdown&) = delete;

    std::stop_token token() const { return source_.get_token(); }

private:
    struct Request {
        std::stop_source source;
        void operator()() const noexcept { source.request_stop(); }
    };

    std::stop_source source_;
    std::stop_callback<Request> fromStop_;
    std::stop_callback<Request> fromShutdown_;
};

}  // namespace tone
