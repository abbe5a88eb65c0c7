#include "ToneCore/ConversationContext.h"

#include "ToneCore/Text.h"

#include "CoreReaders.h"
#include "ToneCore/JsonRead.h"

#include <algorithm>

namespace tone {

nlohmann::json Speaker::toJson() const {
    if (isMe()) return {{"me", nlohmann::json::object()}};
    nlohmann::json details = nlohmann::json::object();
    if (name_) details["name"] = *name_;
    return {{"other", details}};
}

Result<Speaker, JsonError> Speaker::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<Speaker>([&] { return jsonread::readSpeaker(json); });
}

ContextTurn::ContextTurn(Speaker speaker, std::string text, double confidence)
    : speaker_(std::move(speaker)), text_(std::move(text)), confidence_(confidence) {
    // NaN fails both tests and is kept as it is.
    if (confidence_ <= 0) confidence_ = 0;
    if (confidence_ > 1) confidence_ = 1;
}

ContextTurn::ContextTurn(Unclamped, Speaker speaker, std::string text, double confidence)
    : speaker_(std::move(speaker)), text_(std::move(text)), confidence_(confidence) {}

ContextTurn ContextTurn::unclamped(Speaker speaker, std::string text, double confidence) {
    return ContextTurn(Unclamped{}, std::move(speaker), std::move(text), confidence);
}

nlohmann::json ContextTurn::toJson() const {
    return {{"speaker", speaker_.toJson()}, {"text", text_}, {"confidence", confidence_}};
}

Result<ContextTurn, JsonError> ContextTurn::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<ContextTurn>([&] { return jsonread::readContextTurn(json); });
}

nlohmann::json ConversationContext::toJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& turn : turns) list.push_back(turn.toJson());
    return {{"turns", list}};
}

Result<ConversationContext, JsonError> ConversationContext::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<ConversationContext>([&] {
        jsonread::expectObject(json, "a conversation object");
        return ConversationContext{jsonread::arrayAt(json, "turns", jsonread::readContextTurn)};
    });
}

namespace jsonread {

Speaker readSpeaker(const nlohmann::json& json) {
    expectObject(json, "a speaker object");
    const bool hasMe = json.contains("me");
    const bool hasOther = json.contains("other");
    if (hasMe == hasOther) fail("Invalid number of keys found, expected one.");
    if (hasMe) {
        nested("me", [&] { expectObject(json["me"], "an object"); });
        return Speaker::me();
    }
    const nlohmann::json& details = json["other"];
    return nested("other", [&] {
        expectObject(details, "an object");
        return Speaker::other(optionalStringAt(details, "name"));
    });
}

ContextTurn readContextTurn(const nlohmann::json& json) {
    expectObject(json, "a turn object");
    Speaker speaker = nested("speaker", [&] { return readSpeaker(required(json, "speaker")); });
    std::string text = stringAt(json, "text");
    return ContextTurn::unclamped(std::move(speaker), std::move(text),
                                  numberAt(json, "confidence"));
}

}  // namespace jsonread

namespace {

bool isBlank(const std::string& text) {
    return text::trimmed(text).empty();
}

}  // namespace

ContextAttribution::ContextAttribution(const std::optional<ConversationContext>& context)
    : kind_(Kind::none) {
    if (!context) return;
    for (const auto& turn : context->turns)
        if (!isBlank(turn.text())) turns_.push_back(turn);
    if (turns_.empty()) return;
    // `>=` is false for NaN, so a turn of unknown confidence counts as doubtful.
    const bool allSure = std::all_of(turns_.begin(), turns_.end(), [](const ContextTurn& turn) {
        return turn.confidence() >= confidenceThreshold;
    });
    kind_ = allSure ? Kind::attributed : Kind::unattributed;
}

ContextAttribution ContextAttribution::attributed(std::vector<ContextTurn> turns) {
    return ContextAttribution(Kind::attributed, std::move(turns));
}

ContextAttribution ContextAttribution::unattributed(std::vector<ContextTurn> turns) {
    return ContextAttribution(Kind::unattributed, std::move(turns));
}

ContextAttribution ContextAttribution::none() {
    return ContextAttribution(Kind::none, {});
}

}  // namespace tone
