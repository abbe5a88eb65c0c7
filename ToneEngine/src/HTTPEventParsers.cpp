/*
 * Translates single lines of the Anthropic and OpenAI event streams into HTTPStreamEvent values.
 * Both parsers read a fixed set of JSON paths from the line's payload and then choose by the
 * event's "type". A line without a readable payload or type, or of a kind not handled, gives none,
 * so callers must take none as nothing to report and not as the end of the stream.
 */
#include "ToneEngine/HTTPEventParsers.h"

#include "JsonPaths.h"

namespace tone {
namespace {

constexpr std::string_view unknownError = "Unknown API error";

// The line's JSON object read for `reader`'s paths; false for any other line.
bool readDataLine(std::string_view line, json::PathReader& reader) {
    const auto payload = dataPayload(line);
    return payload && reader.read(*payload);
}

HTTPStreamEvent failedWith(const std::optional<std::string>& message) {
    return HTTPStreamEvent::failed(message ? *message : std::string(unknownError));
}

}  // namespace

std::optional<HTTPStreamEvent> parseAnthropicEvent(std::string_view line) {
    // The enumerators index the path list below, so both must keep the same order and length. The
    // reader is kept per thread and reused from line to line.
    enum { type, deltaType, deltaText, stopReason, errorMessage };
    thread_local json::PathReader reader(
        {{"type"}, {"delta", "type"}, {"delta", "text"}, {"delta", "stop_reason"}, {"error", "message"}});
    if (!readDataLine(line, reader) || !reader.value(type)) return std::nullopt;
    const std::string& kind = *reader.value(type);
    if (kind == "content_block_delta") {
        // Deltas of other types are skipped, so only answer text becomes a fragment.
        if (reader.value(deltaType) != "text_delta" || !reader.value(deltaText)) return std::nullopt;
        return HTTPStreamEvent::fragment(*reader.value(deltaText));
    }
    if (kind == "message_delta") {
        if (reader.value(stopReason) == "refusal") return HTTPStreamEvent::refusal();
        if (reader.value(stopReason) == "max_tokens") return HTTPStreamEvent::cutShort();
        // Other stop reasons, such as "end_turn", are normal and produce no event.
        return std::nullopt;
    }
    if (kind == "error") return failedWith(reader.value(errorMessage));
    return std::nullopt;
}

std::optional<HTTPStreamEvent> parseOpenAIEvent(std::string_view line) {
    // Pairs with the paths by position, as in the parser above. The two message paths differ
    // because "response.failed" nests its error inside "response", while "error" carries the
    // message at the top level.
    enum { type, delta, incompleteReason, failedMessage, message };
    thread_local json::PathReader reader({{"type"},
                                          {"delta"},
                                          {"response", "incomplete_details", "reason"},
                                          {"response", "error", "message"},
                                          {"message"}});
    if (!readDataLine(line, reader) || !reader.value(type)) return std::nullopt;
    const std::string& kind = *reader.value(type);
    if (kind == "response.output_text.delta") {
        if (!reader.value(delta)) return std::nullopt;
        return HTTPStreamEvent::fragment(*reader.value(delta));
    }
    if (kind == "response.refusal.delta") return HTTPStreamEvent::refusal();
    if (kind == "response.incomplete") {
        if (reader.value(incompleteReason) == "content_filter") return HTTPStreamEvent::refusal();
        if (reader.value(incompleteReason) == "max_output_tokens") return HTTPStreamEvent::cutShort();
        return std::nullopt;
    }
    if (kind == "response.failed") return failedWith(reader.value(failedMessage));
    if (kind == "error") return failedWith(reader.value(message));
    return std::nullopt;
}

}  // namespace tone
