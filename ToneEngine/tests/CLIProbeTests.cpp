/*
 * Checks how the answer of `claude` or `codex` about its sign-in becomes a CLISignInStatus. The
 * first tests call parse() directly with an exit code and a text. The next ones send a whole probe
 * through the real runner to a fake script, then read the script's log to see what the child was
 * given. The last test replaces the runner with a scripted one, to reach stream ends that a script
 * cannot produce on demand. The fake must be installed before status() is called, and its log is
 * filled only by a run.
 */
#include "ToneEngine/CLIProbe.h"

#include <gtest/gtest.h>

#include "CLIAgentFakes.h"

using namespace tone;
using namespace tone::testing;
using Status = CLISignInStatus;

namespace {

// An agent's exit status and printed answer, and the sign-in status read from them.
struct AnswerCase {
    std::int32_t exitCode;
    // Also printed when a check fails, to tell the cases apart.
    const char* output;
    Status status;
};

}  // namespace

TEST(CLIProbe, ReadsClaudesJsonAnswer) {
    // The loggedIn field decides first: without it the answer is broken and keeps the whole text,
    // and a value other than true, even the string "yes", means signed out. When it is true,
    // authMethod "claude.ai" gives an account, and another or missing method gives an API key. An
    // email of the wrong type, such as 7, is dropped without spoiling the rest.
    const AnswerCase cases[] = {
        {0,
         R"({"loggedIn":true,"authMethod":"claude.ai","email":"ana@example.com","subscriptionType":"max"})",
         Status::signedIn("ana@example.com", "max")},
        {0, R"({"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"pro"})",
         Status::signedIn(std::nullopt, "pro")},
        {0, R"({"loggedIn":true,"authMethod":"claude.ai","email":7})",
         Status::signedIn(std::nullopt, std::nullopt)},
        {0, R"({"loggedIn":true,"authMethod":"api_key"})", Status::signedInWithAPIKey()},
        {0, R"({"loggedIn":true})", Status::signedInWithAPIKey()},
        {0, R"({"loggedIn":false})", Status::signedOut()},
        {1, R"({"loggedIn":false,"authMethod":"claude.ai"})", Status::signedOut()},
        {0, R"({"loggedIn":"yes"})", Status::signedOut()},
        {0, R"({"authMethod":"claude.ai"})", Status::broken(R"({"authMethod":"claude.ai"})")},
        {1, "error: unknown command 'auth'", Status::broken("error: unknown command 'auth'")},
        {0, "[true]", Status::broken("[true]")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLIProbe::parse(CLIVendor::claudeCode, c.exitCode, c.output), c.status)
            << c.output;
}

TEST(CLIProbe, ReadsCodexsTextAnswer) {
    // Case is ignored, and the plan is spelled "ChatGPT" even when the agent prints capitals. "Not
    // logged in" contains "logged in", so the negative form must win. Exit code 1 turns "Logged in
    // using ChatGPT" into signed out, while a text without either phrase is broken.
    const AnswerCase cases[] = {
        {0, "Logged in using ChatGPT", Status::signedIn(std::nullopt, "ChatGPT")},
        {0, "LOGGED IN USING CHATGPT", Status::signedIn(std::nullopt, "ChatGPT")},
        {0, "Logged in using an API key - sk-proj-***ABCDE", Status::signedInWithAPIKey()},
        {0, "Logged in", Status::signedIn(std::nullopt, std::nullopt)},
        {0, "Not logged in", Status::signedOut()},
        {1, "Not Logged In", Status::signedOut()},
        {1, "Logged in using ChatGPT", Status::signedOut()},
        {1, "Error: failed to read auth.json", Status::broken("Error: failed to read auth.json")},
        {0, "", Status::broken("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLIProbe::parse(CLIVendor::codex, c.exitCode, c.output), c.status) << c.output;
}

TEST(CLIProbe, NamesAndSignedInStates) {
    EXPECT_EQ(Status::broken("x").name(), "broken");
    EXPECT_EQ(Status::signedIn(std::nullopt, std::nullopt).name(), "signedIn");
    EXPECT_EQ(Status::notFound().name(), "notFound");
    EXPECT_EQ(Status::signedOut().name(), "signedOut");
    EXPECT_EQ(Status::signedInWithAPIKey().name(), "signedInWithAPIKey");
    EXPECT_TRUE(Status::signedInWithAPIKey().isSignedIn());
    EXPECT_FALSE(Status::broken("x").isSignedIn());
    // A known email and a missing one are different statuses, though both have the name signedIn.
    EXPECT_NE(Status::signedIn("a", std::nullopt), Status::signedIn(std::nullopt, std::nullopt));
    EXPECT_EQ(cliSignInStatusKindFromRawValue("signedOut"), Status::Kind::signedOut);
    EXPECT_EQ(cliSignInStatusKindFromRawValue("SignedOut"), std::nullopt);
}

TEST(CLIProbe, RunsTheStatusCommandWithItsArgumentsAndTheFourVariables) {
    FakeAgentHome agent;
    // The JSON is spread over two lines and the first is not valid alone, so the probe has to join
    // the output before parsing it.
    const auto claude = agent.install(
        "claude", printLines({R"({"loggedIn": true,)",
                              R"( "authMethod": "claude.ai", "email": "ana@example.com"})"}));
    const CLIProbe probe(agent.home(), "ana", FakeAgentHome::runner());

    EXPECT_EQ(probe.status(CLIVendor::claudeCode, std::nullopt),
              Status::signedIn("ana@example.com", std::nullopt));
    EXPECT_EQ(agent.arguments(), (std::vector<std::string>{"auth", "status", "--json"}));
    EXPECT_EQ(agent.environment(), agent.expectedEnvironment(claude, "ana"));
    // The script's cat returns only at the end of its input, so the child got an input that was
    // empty and closed.
    EXPECT_EQ(agent.standardInput(), "");
    // It ran in a private folder of its own, which is gone now.
    const std::filesystem::path folder = agent.workingFolder();
    EXPECT_EQ(folder.filename().string().rfind("quorvel-cli-", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(CLIProbe, FallsBackToStandardErrorAndReportsStartFailures) {
    FakeAgentHome agent;
    // Nothing goes to standard output, so the text to parse can only come from standard error.
    const auto codex = agent.install("codex", "echo 'Not logged in' >&2; exit 1");
    const CLIProbe probe(agent.home(), "ana", FakeAgentHome::runner());
    EXPECT_EQ(probe.status(CLIVendor::codex, std::nullopt), Status::signedOut());
    EXPECT_EQ(agent.arguments(), (std::vector<std::string>{"login", "status"}));

    // A file that passes the executable test but cannot be started.
    const auto noInterpreter = agent.homePath() / "bin/codex";
    writeExecutable(noInterpreter, "#!/nonexistent/interpreter\n");
    // The script exists, but the system reports its missing interpreter with this same message.
    // The configured path is used alone, so the working codex installed above does not answer
    // instead.
    EXPECT_EQ(probe.status(CLIVendor::codex, noInterpreter.string()),
              Status::broken("No such file or directory"));
}

TEST(CLIProbe, MissingAgentIsNotFoundWithoutRunningAnything) {
    FakeAgentHome agent;
    agent.install("claude", "echo '{\"loggedIn\":true}'");
    const CLIProbe probe(agent.home(), "ana", FakeAgentHome::runner());
    // A configured path that is no executable hides the agent installed in a search folder.
    EXPECT_EQ(probe.status(CLIVendor::claudeCode, agent.home() + "/nothing"), Status::notFound());
    // The script writes its arguments before anything else, so a run would have left that file
    // behind.
    EXPECT_FALSE(agent.ran());
    EXPECT_EQ(probe.statusName(CLIVendor::codex, std::nullopt), "notFound");
    // With no vendor there is nothing to look up, and the name is a word of its own.
    EXPECT_EQ(probe.statusName(std::nullopt, std::nullopt), "none");
}

TEST(CLIProbe, RunsThatEndWithoutAnAnswerAreBroken) {
    FakeAgentHome agent;
    // Needed only so that the locator finds a path; the scripted runner does not start it.
    const auto codex = agent.install("codex", "");
    struct Case {
        std::optional<ProviderError> end;
        Status status;
    };
    // In each case the line "partial" arrives, but no exit status follows. That line must not be
    // taken for an answer; a failure's own message becomes the broken text.
    const Case cases[] = {
        {std::nullopt, Status::broken("It exited without answering.")},
        {ProviderError::transport("It didn't answer within 15 seconds."),
         Status::broken("It didn't answer within 15 seconds.")},
        {ProviderError::unavailable(ProviderAvailability::Reason::cliFailed("Permission denied")),
         Status::broken("Permission denied")},
    };
    for (const auto& c : cases) {
        auto runner = std::make_shared<ScriptedRunner>(c.end);
        const CLIProbe probe(agent.home(), "ana", runner);
        EXPECT_EQ(probe.status(CLIVendor::codex, std::nullopt), c.status);
        // Stops here if the runner was not called, before the empty optional is read.
        ASSERT_TRUE(runner->seen);
        EXPECT_EQ(runner->seen->executable, codex);
        EXPECT_EQ(runner->seen->timeout, std::chrono::seconds(15));
        EXPECT_EQ(runner->seen->standardInput, "");
    }
}
