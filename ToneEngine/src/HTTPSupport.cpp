/*
 * Helpers for the text that vendors send back: a readable message from an error body, a rewrite
 * without its chatty opening line, and the payload of an event line. No state is kept between
 * calls.
 */
#include "ToneEngine/HTTPSupport.h"

#include <nlohmann/json.hpp>

#include "ToneCore/Text.h"

namespace tone {

std::optional<std::string> errorMessage(std::string_view body) {
    const std::string trimmed = text::trimmed(body);
    if (trimmed.empty()) return std::nullopt;
    // With exceptions off, a body that is not JSON becomes a discarded value, fails is_object()
    // and falls through to the plain text.
    const auto json = nlohmann::json::parse(trimmed, nullptr, false);
    if (json.is_object()) {
        const auto error = json.find("error");
        if (error != json.end() && error->is_object()) {
            const auto message = error->find("message");
            if (message != error->end() && message->is_string() &&
                !message->get_ref<const std::string&>().empty())
                return message->get<std::string>();
        }
    }
    return text::prefixGraphemes(trimmed, 300);
}

std::string stripPreamble(std::string_view text) {
    bool opens = false;
    for (std::string_view opening : preambleOpenings) opens = opens || text.starts_with(opening);
    if (!opens) return std::string(text);
    // A "\r\n" pair is one break character, not a line feed, for this search.
    std::size_t lineFeed = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        // In "Hi\r\nA\nB" the feed at index 3 is skipped and the one at 5 taken, which leaves "B".
        if (i > 0 && text[i - 1] == '\r') continue;
        lineFeed = i;
        break;
    }
    if (lineFeed == std::string_view::npos) return std::string(text);
    std::string rest = text::trimmed(text.substr(lineFeed + 1));
    return rest.empty() ? std::string(text) : rest;
}

std::optional<std::string_view> dataPayload(std::string_view line) {
    if (!line.starts_with("data:")) return std::nullopt;
    // A bare "data:" gives an empty view, not nullopt. The view points into `line` and must not
    // outlive it.
    std::string_view rest = line.substr(5);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    return rest;
}

}  // namespace tone
