#include "WorkerCalls.h"

#include "ToneCore/MainThread.h"
#include "ToneEngine/EngineShutdown.h"
#include "ToneEngine/ProcessCLIRunner.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tone::workercalls {

// GCC 12 destroys a lambda made inside a co_await expression twice (the captured text or path
// was freed twice): every future is made in a statement of its own, then awaited.

QCoro::Task<ToneVerdict> measure(std::shared_ptr<const LanguageDetecting> detector,
                                 std::shared_ptr<const ToneAnalyzing> analyzer, std::string text) {
    auto verdict = QtConcurrent::run([detector, analyzer, text = std::move(text)] {
        return analyzer->analyze(text, detector->detect(text));
    });
    co_return co_await verdict;
}

QCoro::Task<CLISignInStatus> signInStatus(std::shared_ptr<const CLIProbe> probe, CLIVendor vendor,
                                          std::optional<std::string> path) {
    auto status = QtConcurrent::run(
        [probe, vendor, path = std::move(path)] { return probe->status(vendor, path); });
    co_return co_await status;
}

bool stopEngineWork(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    closeMainThread();
    requestEngineShutdown();
    // The application's destructor waits for the pool without a bound: a judge still running
    // there would hold the program until its own time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const bool poolIdle = QThreadPool::globalInstance()->waitForDone(
        static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    const bool childrenGone = ProcessCLIRunner::waitUntilNoChildren(deadline);
    return poolIdle && childrenGone;
}

}  // namespace tone::workercalls
