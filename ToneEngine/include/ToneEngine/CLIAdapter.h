#pragma once
// The conventions of the two command-line agents: the arguments of a run, the text written to
// the agent's standard input, the reading of one output line, and the extra arguments that
// ask for an answer shaped by a JSON schema. Adapters hold no state and start no process.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToneCore/CLIVendor.h"
#include "ToneCore/Result.h"

namespace tone {

/// A piece of the answer text; the consumer appends it to what it has so far.
struct CLITextDelta {
    std::string text;
    bool operator==(const CLITextDelta&) const = default;
};
/// The agent reports an error, with its message.
struct CLIFailed {
    std::string message;
    bool operator==(const CLIFailed&) const = default;
};
/// The agent reports that its turn is over.
struct CLIDone {
    bool operator==(const CLIDone&) const = default;
};

/// What one output line of an agent means.
using CLIEvent = std::variant<CLITextDelta, CLIFailed, CLIDone>;

/// A failed file-system operation of an agent run, with the system's description.
struct CLIFileError {
    std::string description;
    bool operator==(const CLIFileError&) const = default;
};

using CLIArguments = std::vector<std::string>;

/// Reads one output line as a JSON object; nothing for anything else (never fails or logs).
std::optional<nlohmann::json> parseJSONObjectLine(std::string_view line);

/// The `claude` agent.
struct ClaudeCodeAdapter {
    static CLIArguments arguments(const std::string& model, const std::string& systemPrompt,
                                  const std::string& workingDirectory);
    static std::string standardInput(const std::string& instructions, const std::string& prompt);
    static std::optional<CLIEvent> parse(std::string_view line);
    /// "--json-schema" and the schema text, inline; no file is written.
    static Result<CLIArguments, CLIFileError> schemaArguments(std::string_view schema,
                                                              const std::string& directory);
};

/// The `codex` agent.
struct CodexAdapter {
    static constexpr std::string_view schemaFileName = "quorvel-schema.json";

    static CLIArguments arguments(const std::string& model, const std::string& systemPrompt,
                                  const std::string& workingDirectory);
    static std::string standardInput(const std::string& instructions, const std::string& prompt);
    static std::optional<CLIEvent> parse(std::string_view line);
    /// Writes the schema to "quorvel-schema.json" in `directory`; "--output-schema" and its path.
    static Result<CLIArguments, CLIFileError> schemaArguments(std::string_view schema,
                                                              const std::string& directory);
};

/// Chooses the adapter by agent: `codex` goes to CodexAdapter, every other to ClaudeCodeAdapter.
struct CLIAdapterDispatch {
    static CLIArguments arguments(CLIVendor vendor, const std::string& model,
                                  const std::string& systemPrompt,
                                  const std::string& workingDirectory);
    static std::string standardInput(CLIVendor vendor, const std::string& instructions,
                                     const std::string& prompt);
    static std::optional<CLIEvent> parse(CLIVendor vendor, std::string_view line);
    static Result<CLIArguments, CLIFileError> schemaArguments(CLIVendor vendor,
                                                              std::string_view schema,
                                                              const std::string& directory);
};

}  // namespace tone
