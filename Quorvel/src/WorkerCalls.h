#pragma once
// The composition root's blocking calls, run on Qt's thread pool and awaited on the main
// thread: the tone meter's scoring and an agent's sign-in probe.

#include "ToneAnalysis/ToneAnalyzing.h"
#include "ToneEngine/CLIProbe.h"

#include <QCoroTask>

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

}  // namespace tone::workercalls
