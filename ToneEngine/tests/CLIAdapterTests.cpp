#include "ToneEngine/CLIAdapter.h"

#include <gtest/gtest.h>

#include "CLITestSupport.h"

using namespace tone;

namespace {

const std::vector<std::string> claudeBase{"-p",
                                          "--verbose",
                                          "--output-format",
                                          "stream-json",
                                          "--include-partial-messages",
                                          "--no-session-persistence",
                                          "--safe-mode",
                                          "--strict-mcp-config",
                                          "--tools",
                                          "",
                                          "--system-prompt"};

}  // namespace

TEST(CLIAdapter, ClaudeArgumentsCarryTheSystemPromptAsOneArgument) {
    auto expected = claudeBase;
    expected.push_back("line one\nline two");
    EXPECT_EQ(ClaudeCodeAdapter::arguments("", "line one\nline two", "/ignored"), expected);
    expected.insert(expected.end(), {"--model", "opus"});
    EXPECT_EQ(ClaudeCodeAdapter::arguments("opus", "line one\nline two", "/ignored"), expected);
    EXPECT_EQ(ClaudeCodeAdapter::standardInput("the instructions", " prompt \n"), " prompt \n");
}

TEST(CLIAdapter, CodexArgumentsNameTheFolderAndTheReadOnlySandbox) {
    const std::vector<std::string> base{"exec",
                                        "--json",
                                        "--ephemeral",
                                        "--ignore-user-config",
                                        "--ignore-rules",
                                        "--skip-git-repo-check",
                                        "-C",
                                        "/run/x",
                                        "-s",
                                        "read-only"};
    EXPECT_EQ(CodexAdapter::arguments("", "ignored", "/run/x"), base);
    auto withModel = base;
    withModel.insert(withModel.end(), {"-m", "gpt-5"});
    EXPECT_EQ(CodexAdapter::arguments("gpt-5", "ignored", "/run/x"), withModel);
    EXPECT_EQ(CodexAdapter::standardInput(" rules ", " draft "), " rules \n\n draft ");
}

TEST(CLIAdapter, DispatchSendsCodexToItsAdapterAndEverythingElseToClaude) {
    EXPECT_EQ(CLIAdapterDispatch::arguments(CLIVendor::codex, "", "s", "/d").front(), "exec");
    EXPECT_EQ(CLIAdapterDispatch::arguments(CLIVendor::claudeCode, "", "s", "/d").front(), "-p");
    EXPECT_EQ(CLIAdapterDispatch::standardInput(CLIVendor::claudeCode, "i", "p"), "p");
    EXPECT_EQ(CLIAdapterDispatch::parse(CLIVendor::codex, R"({"type":"turn.completed"})"),
              CLIEvent(CLIDone{}));
    EXPECT_EQ(CLIAdapterDispatch::parse(CLIVendor::claudeCode, R"({"type":"turn.completed"})"),
              std::nullopt);
}

TEST(CLIAdapter, ClaudeLinesReadAsTheAgentMeansThem) {
    struct Case {
        const char* line;
        std::optional<CLIEvent> event;
    };
    const Case cases[] = {
        {R"({"type":"system","subtype":"init","session_id":"s"})", std::nullopt},
        {R"({"type":"stream_event","event":{"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hel"}}})",
         CLITextDelta{"Hel"}},
        {"  "
         "{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{"
         "\"text\":\"lo\"}}}\r",
         CLITextDelta{"lo"}},
        {R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}}})",
         std::nullopt},
        {R"({"type":"stream_event","event":{"type":"message_start","message":{}}})", std::nullopt},
        {R"({"type":"assistant","message":{"content":[{"type":"text","text":"Hello"}]}})",
         std::nullopt},
        {R"({"type":"result","subtype":"success","is_error":false,"result":"Hello"})", CLIDone{}},
        {R"({"type":"result","subtype":"error_during_execution","is_error":true,"result":"Credit balance is too low"})",
         CLIFailed{"Credit balance is too low"}},
        {R"({"type":"result","is_error":true})", CLIFailed{"Claude Code reported an error."}},
        {R"({"type":"result","is_error":"true","result":"x"})", CLIDone{}},
        {R"({"type":"result","is_error":false,"result":"{\"level\":\"calm\"}","structured_output":{"level":"calm"}})",
         CLITextDelta{R"({"level":"calm"})"}},
        {R"({"type":"result","result":"text","structured_output":null})", CLIDone{}},
        {R"({"type":"result","result":"text","structured_output":"s"})", CLIDone{}},
        {R"({"type":"result","structured_output":{}})", CLIDone{}},
        {R"([{"type":"result"}])", std::nullopt},
        {"plain text", std::nullopt},
        {"", std::nullopt},
        {R"({"type":"result",)", std::nullopt},
        {"{}", std::nullopt},
        {R"({"type":5})", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ClaudeCodeAdapter::parse(c.line), c.event) << c.line;
}

TEST(CLIAdapter, CodexLinesReadAsTheAgentMeansThem) {
    struct Case {
        const char* line;
        std::optional<CLIEvent> event;
    };
    const Case cases[] = {
        {R"({"type":"thread.started","thread_id":"0199a213-81c0-7800-8aa1-bbab2a035a53"})",
         std::nullopt},
        {R"({"type":"turn.started"})", std::nullopt},
        {R"({"type":"item.completed","item":{"id":"item_0","type":"reasoning","text":"**Thinking**"}})",
         std::nullopt},
        {R"({"type":"item.completed","item":{"id":"item_1","type":"agent_message","text":"Hi there"}})",
         CLITextDelta{"Hi there"}},
        {R"({"type":"item.completed","item":{"type":"agent_message"}})", std::nullopt},
        {R"({"type":"turn.completed","usage":{"input_tokens":24763,"cached_input_tokens":24448,"output_tokens":122}})",
         CLIDone{}},
        {R"({"type":"error","message":"stream disconnected before completion"})",
         CLIFailed{"stream disconnected before completion"}},
        {R"({"type":"error"})", CLIFailed{"Codex reported an error."}},
        {R"({"type":"error","message":42})", CLIFailed{"Codex reported an error."}},
        {R"({"type":"turn.failed","error":{"message":"x"}})", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CodexAdapter::parse(c.line), c.event) << c.line;
}

TEST(CLIAdapter, SchemaTravelsInlineForClaudeAndAsAFileForCodex) {
    auto claude = ClaudeCodeAdapter::schemaArguments("{\"type\":\"object\"}\xFF", "/nonexistent");
    ASSERT_TRUE(claude);
    EXPECT_EQ(claude.value(), (CLIArguments{"--json-schema", "{\"type\":\"object\"}\xEF\xBF\xBD"}));

    tone::testing::TempFolder folder;
    auto codex = CodexAdapter::schemaArguments("{\"a\":1}", folder.str());
    ASSERT_TRUE(codex);
    const auto file = folder.path() / "quorvel-schema.json";
    EXPECT_EQ(codex.value(), (CLIArguments{"--output-schema", file.string()}));
    EXPECT_EQ(tone::testing::readFile(file), "{\"a\":1}");
    ASSERT_TRUE(CodexAdapter::schemaArguments("{}", folder.str()));  // replaces the file
    EXPECT_EQ(tone::testing::readFile(file), "{}");

    auto missing = CodexAdapter::schemaArguments("{}", folder.str() + "/absent");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().description, "No such file or directory");
}
