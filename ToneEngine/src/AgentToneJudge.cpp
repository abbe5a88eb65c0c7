/*
 * Judges the tone of a text by running a vendor's command-line app once and reading a JSON verdict
 * from its output. judge() creates a run folder, builds the invocation in it, joins the text
 * deltas of the run into one answer and parses that; analyze() wraps it and swaps a failure for a
 * fallback verdict. The routing analyzer runs nothing itself: it forwards each call to a
 * command-line judge or to the cloud one.
 */
#include "ToneEngine/AgentToneJudge.h"

#include "CLIErrorText.h"
#include "ToneEngine/CLIAdapter.h"
#include "ToneEngine/CLIRunFolder.h"

namespace tone {

namespace {

// A failure of the run itself, passed on: a cancelled run stays a cancellation.
ToneJudgeError fromRun(const ProviderError& error) {
    if (error.kind == ProviderError::Kind::cancelled) return ToneJudgeError::cancelled();
    return ToneJudgeError::passedOn(detail::describe(error));
}

// Collects the answer text of one judging run. An agent's error event is ignored: only a
// readable answer makes a verdict.
Result<std::string, ToneJudgeError> collectAnswer(CLIVendor vendor, CLIOutputStream output,
                                                  std::stop_token stop) {
    std::string answer;
    for (;;) {
        auto event = output.next(stop);
        // Index 2 of the event variant is the run's own error, index 0 an output element. Text
        // collected before an error is thrown away.
        if (const auto* error = std::get_if<2>(&event)) return Failure(fromRun(*error));
        if (std::holds_alternative<StreamFinished>(event)) {
            // If the stream ends normally while a stop is requested, the answer may be cut short,
            // so it counts as cancelled instead of being parsed.
            if (stop.stop_requested()) return Failure(ToneJudgeError::cancelled());
            return answer;
        }
        const auto& element = std::get<0>(event);
        if (const auto* finished = std::get_if<CLIOutputFinished>(&element)) {
            // Exit code 0 is not yet the end: the loop reads on until StreamFinished. Another code
            // discards the collected text, and with an empty standard error the message for code 2
            // is "exit status 2".
            if (finished->exitCode == 0) continue;
            return Failure(ToneJudgeError::unparseable(finished->standardError.empty()
                                                           ? "exit status " +
                                                                 std::to_string(finished->exitCode)
                                                           : finished->standardError));
        }
        const auto parsed =
            CLIAdapterDispatch::parse(vendor, std::get<CLIOutputLine>(element).text);
        if (parsed)
            if (const auto* delta = std::get_if<CLITextDelta>(&*parsed)) answer += delta->text;
    }
}

}  // namespace

CLIToneAnalyzer::CLIToneAnalyzer(CLIVendor vendor, std::optional<std::string> executablePath,
                                 std::string model, std::string home, std::string user,
                                 CLIRunnerRef runner)
    : agent_{vendor, std::move(executablePath), std::move(model), std::move(home), std::move(user),
             std::move(runner)} {}

Result<CLIInvocation, ToneJudgeError> CLIToneAnalyzer::invocation(
    const std::string& message, const std::string& directory) const {
    // For Codex this writes the schema file into directory, so the folder has to exist before this
    // call and stay until the run is over.
    auto schema =
        CLIAdapterDispatch::schemaArguments(agent_.vendor, toneJudgeSchema(false).dump(), directory);
    if (!schema) return Failure(ToneJudgeError::passedOn(schema.error().description));
    return agent_.invocation(std::string(toneJudgeInstructions), message, directory, timeout,
                             schema.value());
}

Result<ToneVerdict, ToneJudgeError> CLIToneAnalyzer::judge(
    std::string_view text, const std::optional<LanguageCode>& language,
    std::stop_token stop) const {
    // CLIAgent::invocation dereferences executablePath, so a missing path has to end here, before
    // a folder is created.
    if (!agent_.executablePath)
        return Failure(ToneJudgeError::unparseable("no command-line app was found"));
    auto folder = CLIRunFolder::create(CLIRunFolder::judgePrefix,
                                       runFolderParent.value_or(CLIRunFolder::defaultParent()));
    if (!folder) return Failure(ToneJudgeError::passedOn(folder.error().description));

    auto run = invocation(toneJudgeUserMessage(text, language), folder.value().path().string());
    if (!run) return Failure(run.error());
    auto answer = collectAnswer(agent_.vendor, agent_.runner->run(run.value()), stop);
    if (!answer) return Failure(answer.error());

    // With exceptions off, malformed text gives a discarded value, which is not an object either,
    // so one test covers both bad JSON and valid JSON such as [1].
    const auto object = nlohmann::json::parse(answer.value(), nullptr, /*allow_exceptions=*/false);
    if (!object.is_object()) return Failure(ToneJudgeError::unparseable("the answer was not JSON"));
    return toneVerdict(object);
    // The run folder is removed here, on every path that created it.
}

ToneVerdict CLIToneAnalyzer::analyze(std::string_view text,
                                     const std::optional<LanguageCode>& language) const {
    auto verdict = judge(text, language, {});
    return verdict ? verdict.value() : toneJudgeFallbackVerdict();
}

SourceRoutingToneAnalyzer::SourceRoutingToneAnalyzer(ToneJudgeRef cloud, MakeAgentJudge cli,
                                                     PrimarySource source)
    : cloud_(std::move(cloud)), cli_(std::move(cli)), source_(std::move(source)) {}

// Asks source_ afresh on every call, so a changed source applies from the next judgement without
// rebuilding the analyzer. Sources without a case of their own go to the cloud judge.
ToneJudgeRef SourceRoutingToneAnalyzer::route() const {
    switch (source_()) {
        case ModelSource::claudeCode:
            return cli_(CLIVendor::claudeCode);
        case ModelSource::codex:
            return cli_(CLIVendor::codex);
        default:
            return cloud_;
    }
}

Result<ToneVerdict, ToneJudgeError> SourceRoutingToneAnalyzer::judge(
    std::string_view text, const std::optional<LanguageCode>& language,
    std::stop_token stop) const {
    return route()->judge(text, language, std::move(stop));
}

ToneVerdict SourceRoutingToneAnalyzer::analyze(std::string_view text,
                                               const std::optional<LanguageCode>& language) const {
    return route()->analyze(text, language);
}

}  // namespace tone
