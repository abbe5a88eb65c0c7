#pragma once
// The two texts every rewrite back end sends: the system instructions and the user prompt
// holding the draft and, when there is one, the conversation it answers. Pure: no state, no
// failure, no I/O.

#include <string>
#include <string_view>
#include <vector>

namespace tone {

struct TransformRequest;
class ContextAttribution;

struct PromptText {
    std::string instructions;
    std::string prompt;
    bool operator==(const PromptText&) const = default;
};

struct PromptBuilder {
    PromptBuilder() = delete;

    /// `reframed` is set only for the engine's retry after a refusal; it changes only the
    /// opening line.
    static PromptText build(const TransformRequest& request, bool reframed);

    /// The user text: the conversation block (when the attribution has turns) and the draft.
    static std::string prompt(std::string_view text, const ContextAttribution& attribution);

    /// The lines inside <conversation> tags, with "<" and ">" escaped in every line.
    static std::string conversationBlock(const std::vector<std::string>& lines);
};

}  // namespace tone
