#pragma once
// Whole (not streamed) answers of the vendor APIs whose text is a JSON object, as the judge
// and the conversation reader receive them.

#include <string>

#include <nlohmann/json.hpp>

namespace tone::testing {

/// An Anthropic Messages answer with one text block holding `answer`.
inline std::string anthropicAnswer(const nlohmann::json& answer) {
    using nlohmann::json;
    return json{{"content", json::array({{{"type", "text"}, {"text", answer.dump()}}})}}.dump();
}

/// An OpenAI Responses answer with one output text holding `answer`.
inline std::string openAIAnswer(const nlohmann::json& answer) {
    using nlohmann::json;
    return json{{"output", json::array({{{"content", json::array({{{"type", "output_text"},
                                                                  {"text", answer.dump()}}})}}})}}
        .dump();
}

}  // namespace tone::testing
