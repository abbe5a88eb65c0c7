/*
 * Translates between the engine and two command-line agents, Claude Code and Codex: it builds
 * their arguments and standard input, and turns a line of their JSON output into a CLIEvent or
 * nothing. CLIAdapterDispatch picks the adapter by vendor. No state is kept between lines, so
 * joining the text deltas is left to the reader. The helpers treat a missing key and a value of
 * the wrong type alike, so an unfamiliar line is skipped rather than failing the run.
 */
#include "ToneEngine/CLIAdapter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "CLISystemError.h"
#include "ToneCore/Text.h"

namespace tone {

namespace {

using Json = nlohmann::json;

// A key of an object that holds a value of the wanted type; any other type counts as absent.
const Json* member(const Json& object, const char* key, Json::value_t type) {
    // The returned pointer points into object and is valid only while that value lives unchanged;
    // the parsers copy the text out before their parsed line goes away.
    const auto it = object.find(key);
    if (it == object.end() || it->type() != type) return nullptr;
    return &*it;
}

const std::string* stringMember(const Json& object, const char* key) {
    const auto* value = member(object, key, Json::value_t::string);
    return value ? value->get_ptr<const std::string*>() : nullptr;
}

bool isTrue(const Json& object, const char* key) {
    const auto* value = member(object, key, Json::value_t::boolean);
    return value && value->get<bool>();
}

bool hasType(const Json& object, const char* type) {
    const auto* value = stringMember(object, "type");
    return value && *value == type;
}

// The line as an object that has keys and a string "type"; nothing otherwise.
std::optional<Json> typedEvent(std::string_view line) {
    auto object = parseJSONObjectLine(line);
    if (!object || object->empty() || !stringMember(*object, "type")) return std::nullopt;
    return object;
}

// Takes the text from a nested shape such as {"event": {"type": "content_block_delta", "delta":
// {"text": "Hi"}}}, giving the delta "Hi". Deltas without a text key, such as those carrying
// thinking, give nothing and stay out of the answer.
std::optional<CLIEvent> claudeStreamEvent(const Json& object) {
    const auto* event = member(object, "event", Json::value_t::object);
    if (!event || !hasType(*event, "content_block_delta")) return std::nullopt;
    const auto* delta = member(*event, "delta", Json::value_t::object);
    const auto* text = delta ? stringMember(*delta, "text") : nullptr;
    if (!text) return std::nullopt;
    return CLITextDelta{*text};
}

CLIEvent claudeResult(const Json& object) {
    const auto* result = stringMember(object, "result");
    if (isTrue(object, "is_error"))
        return CLIFailed{result ? *result : "Claude Code reported an error."};
    // The result text is passed on only beside a structured_output object. Otherwise the result
    // just ends the run, so text already delivered as stream deltas is not added a second time.
    if (member(object, "structured_output", Json::value_t::object) && result)
        return CLITextDelta{*result};
    return CLIDone{};
}

// Codex text arrives here as whole messages: a completed agent_message becomes one delta, and
// other item types are ignored.
std::optional<CLIEvent> codexCompletedItem(const Json& object) {
    const auto* item = member(object, "item", Json::value_t::object);
    if (!item || !hasType(*item, "agent_message")) return std::nullopt;
    const auto* text = stringMember(*item, "text");
    if (!text) return std::nullopt;
    return CLITextDelta{*text};
}

// Returns nothing on success and the error text on failure, after which a partly written file may
// remain.
std::optional<std::string> writeWholeFile(const std::string& path, std::string_view bytes) {
    // O_NOFOLLOW makes the open fail if the last path component is a symbolic link. Mode 0600
    // applies only to a newly created file; an existing one is emptied and keeps its mode.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return detail::systemErrorText(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write() may take fewer bytes than offered: if 600 of 1000 go first, the next round
        // offers the 400 from offset 600.
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved before close() can overwrite it. A write of 0 bytes sets no errno, so
            // EIO stands in and the loop ends instead of spinning.
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            return detail::systemErrorText(error);
        }
        done += static_cast<std::size_t>(n);
    }
    // close() can be the first call to report a delayed write error, so its result decides success
    // too.
    if (::close(fd) != 0) return detail::systemErrorText(errno);
    return std::nullopt;
}

}  // namespace

std::optional<Json> parseJSONObjectLine(std::string_view line) {
    const auto trimmed = text::trimmed(line);
    if (trimmed.empty() || trimmed.front() != '{') return std::nullopt;
    auto value = Json::parse(trimmed, nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) return std::nullopt;  // also a parse error (discarded)
    return value;
}

CLIArguments ClaudeCodeAdapter::arguments(const std::string& model, const std::string& systemPrompt,
                                          const std::string&) {
    // In -p mode stream-json needs --verbose, and --include-partial-messages brings the
    // stream_event lines that parse() reads for text.
    CLIArguments args{"-p",
                      "--verbose",
                      "--output-format",
                      "stream-json",
                      "--include-partial-messages",
                      "--no-session-persistence",
                      "--safe-mode",
                      "--strict-mcp-config",
                      "--tools",
                      "",
                      "--system-prompt",
                      systemPrompt};
    if (!model.empty()) args.insert(args.end(), {"--model", model});
    return args;
}

std::string ClaudeCodeAdapter::standardInput(const std::string&, const std::string& prompt) {
    return prompt;
}

std::optional<CLIEvent> ClaudeCodeAdapter::parse(std::string_view line) {
    const auto object = typedEvent(line);
    if (!object) return std::nullopt;
    if (hasType(*object, "stream_event")) return claudeStreamEvent(*object);
    if (hasType(*object, "result")) return claudeResult(*object);
    return std::nullopt;
}

Result<CLIArguments, CLIFileError> ClaudeCodeAdapter::schemaArguments(std::string_view schema,
                                                                      const std::string&) {
    return CLIArguments{"--json-schema", text::validUtf8(schema)};
}

CLIArguments CodexAdapter::arguments(const std::string& model, const std::string&,
                                     const std::string& workingDirectory) {
    CLIArguments args{"exec",
                      "--json",
                      "--ephemeral",
                      "--ignore-user-config",
                      "--ignore-rules",
                      "--skip-git-repo-check",
                      "-C",
                      workingDirectory,
                      "-s",
                      "read-only"};
    if (!model.empty()) args.insert(args.end(), {"-m", model});
    return args;
}

std::string CodexAdapter::standardInput(const std::string& instructions,
                                        const std::string& prompt) {
    // arguments() ignores its system prompt for Codex, so the instructions have to travel here,
    // ahead of the prompt. Claude Code gets them as --system-prompt and its standard input holds
    // the prompt alone.
    return instructions + "\n\n" + prompt;
}

std::optional<CLIEvent> CodexAdapter::parse(std::string_view line) {
    const auto object = typedEvent(line);
    if (!object) return std::nullopt;
    if (hasType(*object, "item.completed")) return codexCompletedItem(*object);
    if (hasType(*object, "error")) {
        const auto* message = stringMember(*object, "message");
        return CLIFailed{message ? *message : "Codex reported an error."};
    }
    if (hasType(*object, "turn.completed")) return CLIDone{};
    return std::nullopt;
}

Result<CLIArguments, CLIFileError> CodexAdapter::schemaArguments(std::string_view schema,
                                                                 const std::string& directory) {
    // Only the path is passed on, so the file must outlive the run. A second call with the same
    // directory overwrites it; Claude Code takes the schema inline and needs no file.
    const auto path = directory + "/" + std::string(schemaFileName);
    if (auto error = writeWholeFile(path, schema)) return Failure(CLIFileError{*error});
    return CLIArguments{"--output-schema", path};
}

CLIArguments CLIAdapterDispatch::arguments(CLIVendor vendor, const std::string& model,
                                           const std::string& systemPrompt,
                                           const std::string& workingDirectory) {
    // A vendor other than codex falls through to Claude Code, here and in the three functions
    // below, so a new vendor needs a branch in all four.
    if (vendor == CLIVendor::codex)
        return CodexAdapter::arguments(model, systemPrompt, workingDirectory);
    return ClaudeCodeAdapter::arguments(model, systemPrompt, workingDirectory);
}

std::string CLIAdapterDispatch::standardInput(CLIVendor vendor, const std::string& instructions,
                                              const std::string& prompt) {
    if (vendor == CLIVendor::codex) return CodexAdapter::standardInput(instructions, prompt);
    return ClaudeCodeAdapter::standardInput(instructions, prompt);
}

std::optional<CLIEvent> CLIAdapterDispatch::parse(CLIVendor vendor, std::string_view line) {
    if (vendor == CLIVendor::codex) return CodexAdapter::parse(line);
    return ClaudeCodeAdapter::parse(line);
}

Result<CLIArguments, CLIFileError> CLIAdapterDispatch::schemaArguments(
    CLIVendor vendor, std::string_view schema, const std::string& directory) {
    if (vendor == CLIVendor::codex) return CodexAdapter::schemaArguments(schema, directory);
    return ClaudeCodeAdapter::schemaArguments(schema, directory);
}

}  // namespace tone
