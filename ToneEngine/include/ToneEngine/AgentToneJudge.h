#pragma once
// Tone judgement by a command-line agent, and the judge the tone meter holds: it routes every
// judgement by the primary engine to an agent judge or to the HTTP judge.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ToneCore/CLIVendor.h"
#include "ToneCore/ModelSource.h"
#include "ToneEngine/CLIAgent.h"
#include "ToneEngine/CLIRunning.h"
#include "ToneEngine/ToneJudge.h"

namespace tone {

using ToneJudgeRef = std::shared_ptr<const ToneJudgeAnalyzing>;

/// Runs `claude` or `codex` once per judgement with the judge's instructions, user message and
/// answer schema, in a private folder that is removed when the judgement ends.
class CLIToneAnalyzer final : public ToneJudgeAnalyzing {
public:
    static constexpr std::chrono::milliseconds timeout{30'000};

    CLIToneAnalyzer(CLIVendor vendor, std::optional<std::string> executablePath, std::string model,
                    std::string home, std::string user, CLIRunnerRef runner);

    /// Blocks until the agent has answered (at most the time-out); stop ends the run early.
    Result<ToneVerdict, ToneJudgeError> judge(std::string_view text,
                                              const std::optional<LanguageCode>& language,
                                              std::stop_token stop) const override;
    /// The same judgement; the fallback verdict on any failure.
    ToneVerdict analyze(std::string_view text,
                        const std::optional<LanguageCode>& language) const override;

    /// Where run folders are made; none means CLIRunFolder::defaultParent().
    std::optional<std::filesystem::path> runFolderParent;

private:
    Result<CLIInvocation, ToneJudgeError> invocation(const std::string& message,
                                                     const std::string& directory) const;

    CLIAgent agent_;
};

/// Asks the primary engine at every judgement: an agent judge, made fresh for the agent, when
/// it is `claudeCode` or `codex`; the HTTP judge `cloud` for every other engine.
class SourceRoutingToneAnalyzer final : public ToneJudgeAnalyzing {
public:
    using MakeAgentJudge = std::function<ToneJudgeRef(CLIVendor)>;
    using PrimarySource = std::function<ModelSource()>;

    SourceRoutingToneAnalyzer(ToneJudgeRef cloud, MakeAgentJudge cli, PrimarySource source);

    Result<ToneVerdict, ToneJudgeError> judge(std::string_view text,
                                              const std::optional<LanguageCode>& language,
                                              std::stop_token stop) const override;
    ToneVerdict analyze(std::string_view text,
                        const std::optional<LanguageCode>& language) const override;

private:
    ToneJudgeRef route() const;

    ToneJudgeRef cloud_;
    MakeAgentJudge cli_;
    PrimarySource source_;
};

}  // namespace tone
