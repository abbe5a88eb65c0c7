#pragma once
// The rows that tell the user what the next studio rewrite will send: the tone, the
// addressee, the target language and the conversation (or why there is none).

#include "ToneCore/ContextDecision.h"
#include "ToneCore/ConversationContext.h"
#include "ToneCore/TransformRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace tone::RewriteRationale {

struct Row {
    std::string label;  // unique within one list
    std::string value;
    bool operator==(const Row&) const = default;
};

/// "Tone", then "For" with a role, "Language" with a target language, "Context" when
/// contextLine gives a value.
std::vector<Row> rows(const TransformRequest& request,
                      const std::optional<ContextDecision>& contextRefusal);

/// The conversation one line per turn (with speakers when every turn is attributed
/// confidently), else the refusal's sentence; none without either.
std::optional<std::string> contextLine(const std::optional<ConversationContext>& context,
                                       const std::optional<ContextDecision>& refusal);

}  // namespace tone::RewriteRationale
