#pragma once
// The composition root's blocking calls, run on Qt's thread pool and awaited on the main
// thread: the tone meter's scoring and an agent's sign-in probe; and their end when the
// program quits.

#include "ToneAnalysis/ToneAnalyzing.h"
#include "ToneEngine/CLIProbe.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace tone::workercalls {

/// The text's language detected, then its tone scored.
QCoro::Task<ToneVerdict> measure(std::shared_ptr<const LanguageDetecting> detector,
                                 std::shared_ptr<const ToneAnalyzing> analyzer, std::string text);

/// The agent's sign-in state, its executable found at `path` or in its usual folders.
QCoro::Task<CLISignInStatus> signInStatus(std::shared_ptr<const CLIProbe> probe, CLIVendor vendor,
                                          std::optional<std::string> path);

/// How long quitting waits for the engine's work to end.
inline constexpr std::chrono::milliseconds quitWait{900};

/// Quitting, once the event loop has ended: closes the main thread to workers, ends every
/// engine call still running (agents' process groups, transfers, tone judgements), then
/// waits up to `bound` for the thread pool to be idle and the agents' processes to be gone.
/// True when both are; the application's own end then waits for nothing.
bool stopEngineWork(std::chrono::milliseconds bound = quitWait);

}  // namespace tone::workercalls
