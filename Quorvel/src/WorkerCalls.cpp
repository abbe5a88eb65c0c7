#include "WorkerCalls.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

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

}  // namespace tone::workercalls
