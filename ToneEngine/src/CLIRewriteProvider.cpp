/*
 * Runs a command-line agent to rewrite text and passes its answer on as a stream. stream() gives
 * the stream's work a copy of the provider, and that work calls runOnce() to make a run folder,
 * build the prompt and the invocation, and drive one AgentRewrite. That object pulls the runner's
 * output, has the vendor's adapter parse each line, and yields the cleaned answer as it grows.
 * Errors travel back as return values, so the producer is failed or finished in one place, after
 * the run folder is gone.
 */
#include "ToneEngine/CLIRewriteProvider.h"

#include "ToneCore/TransformRequest.h"
#include "ToneEngine/CLIAdapter.h"
#include "ToneEngine/CLIRunFolder.h"
#include "ToneEngine/CleanedAnswer.h"
#include "ToneEngine/HTTPSupport.h"
#include "ToneEngine/PromptBuilder.h"

namespace tone {

namespace {

using Producer = ProviderStream::Producer;

// One agent run of a rewrite: each text piece the adapter reads is appended to the answer,
// and the whole answer so far, cleaned, is handed on. Answers the error the stream is to end
// with, or none for a normal end.
class AgentRewrite {
public:
    AgentRewrite(CLIVendor vendor, const CLIInvocation& invocation, CLIRunnerRef runner)
        : vendor_(vendor), invocation_(invocation), runner_(std::move(runner)) {}

    // Loops until the runner reports an error, the output finishes, or take() answers a failure.
    // The producer's stop token goes into each wait so that cancelling the stream can end it.
    std::optional<ProviderError> run(Producer& producer) {
        auto output = runner_->run(invocation_);
        for (;;) {
            auto event = output.next(producer.stopToken());
            if (auto* error = std::get_if<2>(&event)) return *error;
            if (std::holds_alternative<StreamFinished>(event)) return ended(producer);
            if (auto failure = take(std::get<0>(event), producer)) return failure;
        }
    }

private:
    std::optional<ProviderError> take(const CLIOutput& output, Producer& producer) {
        if (const auto* finished = std::get_if<CLIOutputFinished>(&output)) {
            // A zero exit code does not end the run here: the loop goes on to the end of the
            // output, where ended() judges the answer.
            if (finished->exitCode == 0) return std::nullopt;
            return ProviderError::transport(exitText(*finished));
        }
        const auto event = CLIAdapterDispatch::parse(vendor_, std::get<CLIOutputLine>(output).text);
        if (!event) return std::nullopt;
        if (const auto* failed = std::get_if<CLIFailed>(&*event))
            return ProviderError::transport(failed->message);
        if (const auto* delta = std::get_if<CLITextDelta>(&*event)) {
            answer_.append(delta->text);
            // Hands on the whole answer, not the new piece: "ab" and then "cd", with no preamble
            // found, yield "ab" and then "abcd".
            producer.yield(answer_.text());
        }
        return std::nullopt;
    }

    std::optional<ProviderError> ended(const Producer& producer) const {
        // Cancellation comes first, since a run stopped before any text arrived would otherwise be
        // reported as having returned nothing.
        if (producer.isCancelled()) return ProviderError::cancelled();
        if (answer_.empty())
            return ProviderError::transport(std::string(displayName(vendor_)) +
                                            " returned nothing.");
        return std::nullopt;
    }

    std::string exitText(const CLIOutputFinished& finished) const {
        if (!finished.standardError.empty()) return finished.standardError;
        return std::string(displayName(vendor_)) + " exited with status " +
               std::to_string(finished.exitCode) + ".";
    }

    CLIVendor vendor_;
    // Only a reference, so the invocation must outlive this object; in runOnce() it is a local
    // that lives until run() has returned.
    const CLIInvocation& invocation_;
    CLIRunnerRef runner_;
    CleanedAnswer answer_;
};

}  // namespace

CLIRewriteProvider::CLIRewriteProvider(CLIVendor vendor, std::optional<std::string> executablePath,
                                       std::string model, std::string home, std::string user,
                                       CLIRunnerRef runner)
    : id_(vendor == CLIVendor::codex ? ProviderID::codexCLI : ProviderID::claudeCodeCLI),
      agent_{vendor,          std::move(executablePath), std::move(model),
             std::move(home), std::move(user),           std::move(runner)} {}

ProviderAvailability CLIRewriteProvider::availability() const {
    if (!agent_.executablePath)
        return ProviderAvailability::unavailable(ProviderAvailability::Reason::cliNotFound());
    return ProviderAvailability::available();
}

std::optional<ProviderError> CLIRewriteProvider::runOnce(const TransformRequest& request,
                                                         bool reframed,
                                                         ProviderStream::Producer& producer) const {
    // Checked here too, because a stream can be started without asking availability() first.
    if (!agent_.executablePath)
        return ProviderError::unavailable(ProviderAvailability::Reason::cliNotFound());
    auto folder = CLIRunFolder::create(CLIRunFolder::rewritePrefix,
                                       runFolderParent.value_or(CLIRunFolder::defaultParent()));
    if (!folder) return ProviderError::transport(folder.error().description);
    const auto text = PromptBuilder::build(request, reframed);
    const auto invocation =
        agent_.invocation(text.instructions, text.prompt, folder.value().path().string(), timeout);
    return AgentRewrite(agent_.vendor, invocation, agent_.runner).run(producer);
    // The run folder goes here, on every path that made it, before the stream ends.
}

ProviderStream CLIRewriteProvider::stream(const TransformRequest& request, bool reframed) const {
    // Everything is captured by value, so the work needs neither this provider nor the caller's
    // request to stay alive.
    return ProviderStream::run([self = *this, request, reframed](Producer producer) {
        if (auto failure = self.runOnce(request, reframed, producer))
            producer.fail(std::move(*failure));
        else
            producer.finish();
    });
}

}  // namespace tone
