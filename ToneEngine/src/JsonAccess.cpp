/*
 * Turns one event-stream line into its JSON object and that object's "type"; a line lacking either
 * gives nullopt, without a parse exception.
 */
#include "JsonAccess.h"

#include "ToneEngine/HTTPSupport.h"

namespace tone::json {

std::optional<TypedPayload> typedPayload(std::string_view line) {
    const auto payload = dataPayload(line);
    if (!payload) return std::nullopt;
    auto parsed = nlohmann::json::parse(*payload, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    auto type = string(parsed, "type");
    if (!type) return std::nullopt;
    return TypedPayload{std::move(parsed), std::move(*type)};
}

}  // namespace tone::json
