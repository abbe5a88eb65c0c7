#pragma once
// The event parsers of the two HTTP rewrite providers: one line of a streamed response body
// becomes a fragment, a failure, a refusal or nothing.

#include <optional>
#include <string_view>

#include "ToneEngine/HTTPSupport.h"

namespace tone {

/// Anthropic Messages API: text deltas, a refusal or output-limit stop reason, error events.
std::optional<HTTPStreamEvent> parseAnthropicEvent(std::string_view line);

/// OpenAI Responses API: output-text deltas, refusals, content-filtered, output-limited and
/// failed responses, error events.
std::optional<HTTPStreamEvent> parseOpenAIEvent(std::string_view line);

}  // namespace tone
