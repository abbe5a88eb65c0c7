#include "ToneEngine/HTTPEventParsers.h"

#include "JsonAccess.h"

namespace tone {

std::optional<HTTPStreamEvent> parseAnthropicEvent(std::string_view line) {
    const auto payload = json::typedPayload(line);
    if (!payload) return std::nullopt;
    const nlohmann::json& event = payload->object;
    if (payload->type == "content_block_delta") {
        const nlohmann::json* delta = json::object(event, "delta");
        if (json::string(delta, "type") != "text_delta") return std::nullopt;
        if (auto text = json::string(delta, "text")) return HTTPStreamEvent::fragment(std::move(*text));
        return std::nullopt;
    }
    if (payload->type == "message_delta") {
        if (json::string(json::object(event, "delta"), "stop_reason") == "refusal")
            return HTTPStreamEvent::refusal();
        return std::nullopt;
    }
    if (payload->type == "error") {
        if (auto message = json::string(json::object(event, "error"), "message"))
            return HTTPStreamEvent::failed(std::move(*message));
        return HTTPStreamEvent::failed("Unknown API error");
    }
    return std::nullopt;
}

std::optional<HTTPStreamEvent> parseOpenAIEvent(std::string_view line) {
    const auto payload = json::typedPayload(line);
    if (!payload) return std::nullopt;
    const nlohmann::json& event = payload->object;
    const std::string& type = payload->type;
    if (type == "response.output_text.delta") {
        if (auto delta = json::string(event, "delta")) return HTTPStreamEvent::fragment(std::move(*delta));
        return std::nullopt;
    }
    if (type == "response.refusal.delta") return HTTPStreamEvent::refusal();
    if (type == "response.incomplete") {
        const nlohmann::json* details = json::object(json::object(event, "response"), "incomplete_details");
        if (json::string(details, "reason") == "content_filter") return HTTPStreamEvent::refusal();
        return std::nullopt;
    }
    if (type == "response.failed") {
        const nlohmann::json* error = json::object(json::object(event, "response"), "error");
        if (auto message = json::string(error, "message")) return HTTPStreamEvent::failed(std::move(*message));
        return HTTPStreamEvent::failed("Unknown API error");
    }
    if (type == "error") {
        if (auto message = json::string(event, "message")) return HTTPStreamEvent::failed(std::move(*message));
        return HTTPStreamEvent::failed("Unknown API error");
    }
    return std::nullopt;
}

}  // namespace tone
