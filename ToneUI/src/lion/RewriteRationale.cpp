/*
 * Builds the title and value rows that explain a rewrite request. The Tone row comes first and is
 * present for every request; role, language and context follow when there is something to say. The
 * context text comes from the captured turns, or else from the reason why no context was taken.
 */
#include "ToneUI/lion/RewriteRationale.h"

namespace tone::RewriteRationale {

namespace {

// The newline goes in front of every line but the first, so there is no trailing one and an empty
// list gives an empty string.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) joined += (i == 0 ? "" : "\n") + lines[i];
    return joined;
}

std::string refusalSentence(ContextDecision refusal) {
    switch (refusal) {
        // A decision to capture can still end here: contextLine asks for a sentence only when no
        // turns came out of the context.
        case ContextDecision::capture:
            return "Nothing readable was on screen";
        case ContextDecision::disabledBySetting:
            return "Switched off in Settings";
        case ContextDecision::blockedByApp:
            return "Quorvel is switched off in this application";
        case ContextDecision::screenRecordingDenied:
            return "Screen Recording permission is missing";
        case ContextDecision::noModelConfigured:
            return "No model is set to read the screen";
    }
    return {};
}

}  // namespace

// Turns win over a refusal, which is looked at only when the attribution is none. The result is
// nullopt when there is neither.
std::optional<std::string> contextLine(const std::optional<ConversationContext>& context,
                                       const std::optional<ContextDecision>& refusal) {
    const ContextAttribution attribution(context);
    std::vector<std::string> lines;
    switch (attribution.kind()) {
        case ContextAttribution::Kind::attributed:
            for (const auto& turn : attribution.turns()) {
                const Speaker& speaker = turn.speaker();
                // An unnamed speaker other than the user becomes "them", so the text "ok" reads
                // "them: ok".
                const std::string who = speaker.isMe() ? "me" : speaker.name().value_or("them");
                lines.push_back(who + ": " + turn.text());
            }
            return joinLines(lines);
        case ContextAttribution::Kind::unattributed:
            for (const auto& turn : attribution.turns()) lines.push_back(turn.text());
            return joinLines(lines);
        case ContextAttribution::Kind::none:
            break;
    }
    if (!refusal) return std::nullopt;
    return refusalSentence(*refusal);
}

std::vector<Row> rows(const TransformRequest& request,
                      const std::optional<ContextDecision>& contextRefusal) {
    std::vector<Row> result{{"Tone", request.tone.title}};
    if (request.role) result.push_back({"For", request.role->title});
    if (request.targetLanguage)
        result.push_back({"Language", request.targetLanguage->nativeName()});
    if (auto line = contextLine(request.context, contextRefusal))
        result.push_back({"Context", std::move(*line)});
    return result;
}

}  // namespace tone::RewriteRationale
