#include "ToneEngine/AgentToneJudge.h"

#include <gtest/gtest.h>

#include "CLIAgentFakes.h"
#include "ToneEngine/CLIAdapter.h"

using namespace tone;
using namespace tone::testing;

namespace {

CLIToneAnalyzer judgeFor(const FakeAgentHome& agent, CLIVendor vendor,
                         std::optional<std::string> executable, std::string model = "") {
    CLIToneAnalyzer judge(vendor, std::move(executable), std::move(model), agent.home(), "ana",
                          FakeAgentHome::runner());
    judge.runFolderParent = agent.runParent();
    return judge;
}

const std::string heatedAnswer =
    R"({"level":"heated","score":0.8,"signals":[{"kind":"insult","weight":0.9,"evidence":"idiot"}]})";

ToneVerdict heatedVerdict() {
    ToneVerdict verdict;
    verdict.score = 0.8;
    verdict.level = ToneVerdict::Level::heated;
    verdict.signals = {ToneSignal{ToneSignal::Kind::insult, 0.9, "idiot"}};
    verdict.confidence = ToneVerdict::Confidence::high;
    return verdict;
}

std::string escaped(const std::string& json) {
    std::string out;
    for (char c : json) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out;
}

std::string codexMessage(const std::string& text) {
    return R"({"type":"item.completed","item":{"id":"item_1","type":"agent_message","text":")" +
           escaped(text) + R"("}})";
}

class FixedJudge final : public ToneJudgeAnalyzing {
public:
    explicit FixedJudge(double score) : score_(score) {}
    Result<ToneVerdict, ToneJudgeError> judge(std::string_view, const std::optional<LanguageCode>&,
                                              std::stop_token) const override {
        if (score_ < 0) return Failure(ToneJudgeError::http(500));
        ToneVerdict verdict;
        verdict.score = score_;
        return verdict;
    }
    ToneVerdict analyze(std::string_view, const std::optional<LanguageCode>&) const override {
        ToneVerdict verdict;
        verdict.score = score_;
        return verdict;
    }

private:
    double score_;
};

}  // namespace

TEST(CLIToneAnalyzer, ClaudeJudgesWithInstructionsSchemaAndStructuredOutput) {
    FakeAgentHome agent;
    const auto claude = agent.install(
        "claude",
        printLines({R"({"type":"system","subtype":"init","session_id":"9"})",
                    R"({"type":"result","subtype":"success","is_error":false,"result":")" +
                        escaped(heatedAnswer) + R"(","structured_output":)" + heatedAnswer + "}"}));
    const auto judge = judgeFor(agent, CLIVendor::claudeCode, claude, "haiku");

    auto verdict = judge.judge("you idiot", LanguageCode("en"), {});
    ASSERT_TRUE(verdict) << verdict.error().description();
    EXPECT_EQ(verdict.value(), heatedVerdict());

    auto expected = ClaudeCodeAdapter::arguments("haiku", std::string(toneJudgeInstructions), "");
    expected.insert(expected.end(), {"--json-schema", toneJudgeSchema(false).dump()});
    EXPECT_EQ(agent.arguments(), expected);
    EXPECT_EQ(agent.standardInput(), toneJudgeUserMessage("you idiot", LanguageCode("en")));
    EXPECT_EQ(agent.environment(), agent.expectedEnvironment(claude, "ana"));
    EXPECT_EQ(
        std::filesystem::path(agent.workingFolder()).filename().string().rfind("quorvel-judge-", 0),
        0u);
    EXPECT_TRUE(agent.runParentIsEmpty());
}

TEST(CLIToneAnalyzer, CodexAnswerInPiecesWithSchemaFileInTheRunFolder) {
    FakeAgentHome agent;
    const auto half = heatedAnswer.size() / 2;
    const auto codex = agent.install(
        "codex",
        printLines({R"({"type":"thread.started","thread_id":"1"})",
                    codexMessage(heatedAnswer.substr(0, half)),
                    codexMessage(heatedAnswer.substr(half)), R"({"type":"turn.completed"})"}));
    const auto judge = judgeFor(agent, CLIVendor::codex, codex);

    auto verdict = judge.judge("you idiot", std::nullopt, {});
    ASSERT_TRUE(verdict) << verdict.error().description();
    EXPECT_EQ(verdict.value(), heatedVerdict());

    const auto args = agent.arguments();
    ASSERT_EQ(args.size(), 12u);
    EXPECT_EQ(args[6], "-C");
    EXPECT_EQ(args[10], "--output-schema");
    EXPECT_EQ(args[11], args[7] + "/quorvel-schema.json");
    EXPECT_EQ(nlohmann::json::parse(agent.schema()), toneJudgeSchema(false));
    EXPECT_EQ(agent.standardInput(), std::string(toneJudgeInstructions) + "\n\n" +
                                         toneJudgeUserMessage("you idiot", std::nullopt));
    EXPECT_FALSE(std::filesystem::exists(args[7]));
}

TEST(CLIToneAnalyzer, FailuresNameTheirCauseAndLeaveNoFolder) {
    struct Case {
        CLIVendor vendor;
        std::string body;
        ToneJudgeError error;
    };
    const Case cases[] = {
        {CLIVendor::claudeCode,
         printLines({R"({"type":"result","is_error":true,"result":"Prompt is too long"})"}),
         ToneJudgeError::unparseable("the answer was not JSON")},
        {CLIVendor::codex, printLines({codexMessage("I can't help with judging that.")}),
         ToneJudgeError::unparseable("the answer was not JSON")},
        {CLIVendor::codex, "", ToneJudgeError::unparseable("the answer was not JSON")},
        {CLIVendor::codex, "exit 3", ToneJudgeError::unparseable("exit status 3")},
        {CLIVendor::claudeCode, "echo 'rate limited' >&2; exit 1",
         ToneJudgeError::unparseable("rate limited")},
        {CLIVendor::codex, printLines({codexMessage(R"({"level":"heated","signals":[]})")}),
         ToneJudgeError::unparseable("answer was not calm but named no signals")},
    };
    for (const auto& c : cases) {
        FakeAgentHome agent;
        const auto path = agent.install(c.vendor == CLIVendor::codex ? "codex" : "claude", c.body);
        auto verdict = judgeFor(agent, c.vendor, path).judge("text", LanguageCode("en"), {});
        ASSERT_FALSE(verdict) << c.body;
        EXPECT_EQ(verdict.error(), c.error) << c.body;
        EXPECT_TRUE(agent.runParentIsEmpty()) << c.body;
    }
}

TEST(CLIToneAnalyzer, MissingOrUnstartableAgentAndAnalyzeFallback) {
    FakeAgentHome agent;
    const auto none = judgeFor(agent, CLIVendor::claudeCode, std::nullopt);
    auto verdict = none.judge("text", LanguageCode("en"), {});
    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error(), ToneJudgeError::unparseable("no command-line app was found"));
    EXPECT_EQ(none.analyze("text", LanguageCode("en")), toneJudgeFallbackVerdict());
    EXPECT_TRUE(agent.runParentIsEmpty());

    const auto broken = agent.homePath() / "bin/codex";
    writeExecutable(broken, "#!/nonexistent/interpreter\n");
    auto failed =
        judgeFor(agent, CLIVendor::codex, broken.string()).judge("text", LanguageCode("en"), {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), ToneJudgeError::passedOn("No such file or directory"));
    EXPECT_TRUE(agent.runParentIsEmpty());
}

TEST(CLIToneAnalyzer, RunsWithinThirtySecondsAndPassesTheTimeOutOn) {
    FakeAgentHome agent;
    auto runner = std::make_shared<ScriptedRunner>(
        ProviderError::transport("It didn't answer within 30 seconds."));
    CLIToneAnalyzer judge(CLIVendor::claudeCode, "/opt/claude", "", agent.home(), "ana", runner);
    judge.runFolderParent = agent.runParent();
    auto verdict = judge.judge("text", LanguageCode("en"), {});
    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error(), ToneJudgeError::passedOn("It didn't answer within 30 seconds."));
    ASSERT_TRUE(runner->seen);
    EXPECT_EQ(runner->seen->timeout, std::chrono::seconds(30));
    EXPECT_TRUE(agent.runParentIsEmpty());
}

TEST(CLIToneAnalyzer, StopEndsTheRunAsCancelled) {
    FakeAgentHome agent;
    const auto codex = agent.install("codex", "echo $$ > \"$HOME/pid\"; exec sleep 30");
    std::stop_source stop;
    // Stops once the agent is running (it has written its pid), however slow the machine.
    std::thread stopper([&] {
        const auto pidFile = agent.homePath() / "pid";
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (readFile(pidFile).empty() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop.request_stop();
    });
    auto verdict = judgeFor(agent, CLIVendor::codex, codex)
                       .judge("text", LanguageCode("en"), stop.get_token());
    stopper.join();
    ASSERT_FALSE(verdict);
    EXPECT_EQ(verdict.error(), ToneJudgeError::cancelled());
    EXPECT_TRUE(agent.runParentIsEmpty());
    EXPECT_TRUE(waitUntilGone(std::stoi(readFile(agent.homePath() / "pid"))));
}

TEST(SourceRoutingToneAnalyzer, AsksTheAgentOfAnAgentEngineAndTheCloudJudgeOtherwise) {
    std::vector<CLIVendor> asked;
    ModelSource primary = ModelSource::openAI;
    const SourceRoutingToneAnalyzer router(
        std::make_shared<FixedJudge>(0.1),
        [&asked](CLIVendor vendor) -> ToneJudgeRef {
            asked.push_back(vendor);
            return std::make_shared<FixedJudge>(vendor == CLIVendor::codex ? 0.7 : -1);
        },
        [&primary] { return primary; });

    for (auto source : {ModelSource::openAI, ModelSource::anthropic, ModelSource::onDevice}) {
        primary = source;
        EXPECT_EQ(router.judge("t", std::nullopt, {}).value().score, 0.1);
    }
    EXPECT_TRUE(asked.empty());

    primary = ModelSource::codex;
    EXPECT_EQ(router.judge("t", std::nullopt, {}).value().score, 0.7);
    EXPECT_EQ(router.analyze("t", std::nullopt).score, 0.7);
    primary = ModelSource::claudeCode;
    EXPECT_EQ(router.judge("t", std::nullopt, {}).error(), ToneJudgeError::http(500));
    EXPECT_EQ(asked,
              (std::vector<CLIVendor>{CLIVendor::codex, CLIVendor::codex, CLIVendor::claudeCode}));
}
