/*
 * Runs whole rewrites against fake `claude` and `codex` scripts and checks the text that streams
 * out, what the child was given and what is left behind. A test installs a script, builds a
 * provider on the same fake home, and drains its stream into an Outcome. The expected prompts come
 * from PromptBuilder with the same request, so these tests fix how the parts are joined and not
 * the wording. Run folders are made under the fake home's own parent, which must be empty again
 * once a stream has ended or been dropped.
 */
#include "ToneEngine/CLIRewriteProvider.h"

#include <gtest/gtest.h>

#include "CLIAgentFakes.h"
#include "ToneCore/TransformRequest.h"
#include "ToneEngine/CLIAdapter.h"
#include "ToneEngine/PromptBuilder.h"

using namespace tone;
using namespace tone::testing;

namespace {

// Builds the same value on each call, so a test can call it again to work out the prompt that the
// agent should have received.
TransformRequest request() {
    TransformRequest r;
    r.text = "fix this NOW";
    r.tone = Tone{ToneID{"softer"},   "\xF0\x9F\x95\x8A",  "Softer",
                  "Make it gentler.", ToneOrigin::builtIn, false};
    return r;
}

struct Outcome {
    // Each element is the whole answer so far, not just the newest piece.
    std::vector<std::string> elements;
    // Stays empty when the stream ended normally.
    std::optional<ProviderError> error;
};

// Index 0 of an event is text and index 2 a failure; the remaining one is the normal end. The
// stream is taken by value, so it is destroyed with this call and does not outlive the checks that
// follow.
Outcome drainProvider(ProviderStream stream) {
    Outcome outcome;
    for (;;) {
        auto event = stream.next();
        if (auto* text = std::get_if<0>(&event))
            outcome.elements.push_back(text->str());
        else if (auto* error = std::get_if<2>(&event)) {
            outcome.error = *error;
            return outcome;
        } else
            return outcome;
    }
}

// An executable of nullopt stands for an agent that was not found.
CLIRewriteProvider provider(const FakeAgentHome& agent, CLIVendor vendor,
                            std::optional<std::string> executable, std::string model = "") {
    CLIRewriteProvider p(vendor, std::move(executable), std::move(model), agent.home(), "ana",
                         FakeAgentHome::runner());
    // Without this the run folders would be made elsewhere and runParentIsEmpty() would prove
    // nothing.
    p.runFolderParent = agent.runParent();
    return p;
}

// The text is put into the JSON without escaping, so it must hold no quotation marks or
// backslashes.
std::string claudeDelta(const std::string& text) {
    return R"({"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":")" +
           text + R"("}},"session_id":"5f0c"})";
}

// One complete message, where claudeDelta() makes a piece of one; the same limit on the text
// applies.
std::string codexMessage(const std::string& text) {
    return R"({"type":"item.completed","item":{"id":"item_1","type":"agent_message","text":")" +
           text + R"("}})";
}

}  // namespace

TEST(CLIRewriteProvider, IdentityAvailabilityAndLimits) {
    FakeAgentHome agent;
    EXPECT_EQ(provider(agent, CLIVendor::codex, "/x").id(), ProviderID::codexCLI);
    EXPECT_EQ(provider(agent, CLIVendor::claudeCode, "/x").id(), ProviderID::claudeCodeCLI);
    // A given path is enough to be available: /x is only a name here, and nothing is started.
    EXPECT_TRUE(provider(agent, CLIVendor::codex, "/x").availability().isAvailable());
    EXPECT_EQ(provider(agent, CLIVendor::codex, std::nullopt).availability(),
              ProviderAvailability::unavailable(ProviderAvailability::Reason::cliNotFound()));
    EXPECT_EQ(provider(agent, CLIVendor::codex, "/x").supportedLanguages(), std::nullopt);
    EXPECT_EQ(provider(agent, CLIVendor::codex, "/x").characterLimit("ja"), std::nullopt);

    // A missing agent is reported through the stream, as its first and only event, and no run
    // folder is left for it.
    auto missing = drainProvider(
        provider(agent, CLIVendor::claudeCode, std::nullopt).stream(request(), false));
    EXPECT_TRUE(missing.elements.empty());
    EXPECT_EQ(missing.error,
              ProviderError::unavailable(ProviderAvailability::Reason::cliNotFound()));
    EXPECT_TRUE(agent.runParentIsEmpty());
}

TEST(CLIRewriteProvider, ClaudeStreamsGrowingAnswerFromPiecesAndFullLines) {
    FakeAgentHome agent;
    const auto line = claudeDelta("Could you ");
    // The line is printed in two halves with a pause between them, so the reader has to put it
    // together before it can be parsed.
    const auto half = line.size() / 2;
    const auto body =
        printLines(
            {R"({"type":"system","subtype":"init","cwd":"/tmp","session_id":"5f0c","tools":[]})"}) +
        "printf '%s' '" + line.substr(0, half) + "'; sleep 0.1; printf '%s\\n' '" +
        line.substr(half) + "'\n" +
        printLines(
            {claudeDelta("fix this?"),
             R"({"type":"assistant","message":{"content":[{"type":"text","text":"Could you fix this?"}]}})",
             R"({"type":"result","subtype":"success","is_error":false,"result":"Could you fix this?"})"});
    const auto claude = agent.install("claude", body);

    auto outcome = drainProvider(
        provider(agent, CLIVendor::claudeCode, claude, "opus").stream(request(), false));
    // "Could you " and "fix this?" add up to the second element. The assistant and result lines
    // repeat the full text and must not add a third.
    EXPECT_EQ(outcome.elements, (std::vector<std::string>{"Could you ", "Could you fix this?"}));
    EXPECT_FALSE(outcome.error);

    const auto text = PromptBuilder::build(request(), false);
    auto expected = ClaudeCodeAdapter::arguments("opus", text.instructions, "");
    // Claude gets the instructions as an argument and only the prompt on standard input.
    EXPECT_EQ(agent.arguments(), expected);
    EXPECT_EQ(agent.standardInput(), text.prompt);
    EXPECT_EQ(agent.environment(), agent.expectedEnvironment(claude, "ana"));
    const std::filesystem::path folder = agent.workingFolder();
    // The script logs its folder with symbolic links resolved, so the parent must be resolved too
    // before comparing.
    EXPECT_EQ(folder.parent_path(), std::filesystem::canonical(agent.runParent()));
    EXPECT_EQ(folder.filename().string().rfind("quorvel-cli-", 0), 0u);
    EXPECT_TRUE(agent.runParentIsEmpty());
}

TEST(CLIRewriteProvider, CodexMessagesConcatenateAndRunInTheirFolder) {
    FakeAgentHome agent;
    const auto codex = agent.install(
        "codex",
        printLines(
            {R"({"type":"thread.started","thread_id":"0199a213"})", R"({"type":"turn.started"})",
             R"({"type":"item.completed","item":{"id":"item_0","type":"reasoning","text":"**Softening**"}})",
             codexMessage("First."), codexMessage(" Second."),
             R"({"type":"turn.completed","usage":{"input_tokens":10,"output_tokens":4}})"}));

    auto outcome = drainProvider(provider(agent, CLIVendor::codex, codex).stream(request(), true));
    // The reasoning item is also an item.completed, but gives no text. Messages are joined with
    // nothing added: the space comes from " Second." itself.
    EXPECT_EQ(outcome.elements, (std::vector<std::string>{"First.", "First. Second."}));
    EXPECT_FALSE(outcome.error);

    const auto text = PromptBuilder::build(request(), true);
    // Codex takes the instructions on standard input, ahead of the prompt and parted from it by an
    // empty line.
    EXPECT_EQ(agent.standardInput(), text.instructions + "\n\n" + text.prompt);
    const auto args = agent.arguments();
    // Guards the fixed positions read below.
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(args[6], "-C");
    EXPECT_EQ(std::filesystem::path(args[7]).filename().string().rfind("quorvel-cli-", 0), 0u);
    // The folder is gone by now and cannot be resolved itself, so its name is joined to the
    // resolved parent instead.
    EXPECT_EQ(
        std::filesystem::canonical(agent.runParent()) / std::filesystem::path(args[7]).filename(),
        std::filesystem::path(agent.workingFolder()));
    EXPECT_FALSE(std::filesystem::exists(args[7]));
}

TEST(CLIRewriteProvider, FailuresEndTheStreamAfterWhatWasDelivered) {
    struct Case {
        CLIVendor vendor;
        std::string body;
        // Text that arrived before the failure; it is kept, not withdrawn.
        std::vector<std::string> elements;
        ProviderError error;
    };
    // An error event supplies the message itself. Without one, a failed exit gives the standard
    // error lines, joined by a line feed with their spaces kept, or else the exit status. A zero
    // exit without any text is a failure too, and a line that is not JSON is passed over.
    const Case cases[] = {
        {CLIVendor::claudeCode,
         printLines(
             {claudeDelta("Par"),
              R"({"type":"result","subtype":"error_during_execution","is_error":true,"result":"Credit balance is too low"})"}),
         {"Par"},
         ProviderError::transport("Credit balance is too low")},
        {CLIVendor::codex,
         printLines({codexMessage("Half"), R"({"type":"error","message":"stream disconnected"})"}),
         {"Half"},
         ProviderError::transport("stream disconnected")},
        {CLIVendor::claudeCode,
         "exit 2",
         {},
         ProviderError::transport("Claude Code exited with status 2.")},
        {CLIVendor::codex, "exit 2", {}, ProviderError::transport("Codex exited with status 2.")},
        {CLIVendor::codex,
         "echo '  Not logged in  ' >&2; echo second >&2; exit 1",
         {},
         ProviderError::transport("  Not logged in  \nsecond")},
        {CLIVendor::claudeCode, "", {}, ProviderError::transport("Claude Code returned nothing.")},
        {CLIVendor::codex,
         printLines({R"({"type":"turn.completed"})", "not json"}),
         {},
         ProviderError::transport("Codex returned nothing.")},
    };
    for (const auto& c : cases) {
        // A fresh home for each case, so one script's leftovers cannot satisfy the checks of the
        // next.
        FakeAgentHome agent;
        const auto path = agent.install(c.vendor == CLIVendor::codex ? "codex" : "claude", c.body);
        auto outcome = drainProvider(provider(agent, c.vendor, path).stream(request(), false));
        EXPECT_EQ(outcome.elements, c.elements) << c.body;
        EXPECT_EQ(outcome.error, c.error) << c.body;
        EXPECT_TRUE(agent.runParentIsEmpty()) << c.body;
    }
}

TEST(CLIRewriteProvider, ZeroExitWithErrorOutputAndBlankAnswerStillSucceeds) {
    FakeAgentHome agent;
    const auto claude = agent.install(
        "claude", "echo 'warning: update available' >&2\n" +
                      printLines({claudeDelta("   "), R"({"type":"result","result":"   "})"}));
    auto outcome =
        drainProvider(provider(agent, CLIVendor::claudeCode, claude).stream(request(), false));
    // Three spaces count as an answer, so this is not the "returned nothing" failure; the result
    // line that repeats them adds no element.
    EXPECT_EQ(outcome.elements.size(), 1u);
    EXPECT_FALSE(outcome.error);
}

TEST(CLIRewriteProvider, DroppingTheStreamStopsTheAgentAndRemovesTheFolder) {
    FakeAgentHome agent;
    // The process number is written before "Hi" is printed, so the file is there once the first
    // element arrives. exec keeps that number for sleep, which would outlast the waits below
    // unless it is stopped.
    const auto claude = agent.install(
        "claude", "echo $$ > \"$HOME/pid\"\n" + printLines({claudeDelta("Hi")}) + "exec sleep 30");
    {
        auto stream = provider(agent, CLIVendor::claudeCode, claude).stream(request(), false);
        // Waits for the agent to be running, so that leaving the block drops a stream in mid-run.
        auto first = stream.next();
        ASSERT_EQ(first.index(), 0u);
    }
    // The folder may be removed shortly after the stream is dropped, so this polls for up to five
    // seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!agent.runParentIsEmpty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(agent.runParentIsEmpty());
    const int pid = std::stoi(readFile(agent.homePath() / "pid"));
    // Takes the number as a process group and also waits until this process has no child left, so
    // an agent that ended but was not collected would fail the test.
    EXPECT_TRUE(waitUntilGone(pid));
}

TEST(CLIRewriteProvider, RunsWithinSixtySecondsAndPassesTheRunnersErrorsOn) {
    const ProviderError ends[] = {
        ProviderError::transport("It didn't answer within 60 seconds."),
        ProviderError::unavailable(ProviderAvailability::Reason::cliFailed("Permission denied")),
    };
    for (const auto& end : ends) {
        FakeAgentHome agent;
        auto runner = std::make_shared<ScriptedRunner>(end);
        // The path is only passed along: the scripted runner starts no process.
        CLIRewriteProvider p(CLIVendor::codex, "/opt/codex", "", agent.home(), "ana", runner);
        p.runFolderParent = agent.runParent();
        auto outcome = drainProvider(p.stream(request(), false));
        // The runner's error arrives unchanged, both as a transport failure and as an unavailable
        // agent.
        EXPECT_EQ(outcome.error, end);
        ASSERT_TRUE(runner->seen);
        EXPECT_EQ(runner->seen->timeout, std::chrono::seconds(60));
        EXPECT_TRUE(agent.runParentIsEmpty());
    }
}
