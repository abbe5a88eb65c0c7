#pragma once
// Streamed events of the Anthropic Messages API, as a local server sends them.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "LoopbackServer.h"

namespace tone::testing {

/// One `content_block_delta` event carrying `text` as a text delta of the first block.
inline std::string anthropicTextDelta(std::string_view text) {
    return sseEvent(nlohmann::json{{"type", "content_block_delta"},
                                   {"index", 0},
                                   {"delta", {{"type", "text_delta"}, {"text", text}}}}
                        .dump(),
                    "content_block_delta");
}

}  // namespace tone::testing
