/*
 * Keeps one process-wide stop source, created on first use, and hooks the same kind of callback to
 * its token and the caller's; a shutdown request is permanent.
 */
#include "ToneEngine/EngineShutdown.h"

namespace tone {
namespace {

std::stop_source& shutdownSource() {
    static std::stop_source source;
    return source;
}

}  // namespace

void requestEngineShutdown() {
    shutdownSource().request_stop();
}

std::stop_token engineShutdownToken() {
    return shutdownSource().get_token();
}

StopOrShutdown::StopOrShutdown(std::stop_token stop)
    : fromStop_(std::move(stop), Request{source_}),
      fromShutdown_(engineShutdownToken(), Request{source_}) {}

}  // namespace tone
