#pragma once
// The conversation that a selected text answers, as read from a picture of the frontmost
// window, and the rule that decides whether its turns may be shown with their speakers.

#include "ToneCore/Result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tone {

/// Who wrote a message: the user, or someone else (with the display name when one is shown).
/// JSON form: {"me": {}} or {"other": {"name": "..."}} / {"other": {}}.
class Speaker {
public:
    enum class Kind { me, other };

    static Speaker me() { return Speaker(Kind::me, std::nullopt); }
    static Speaker other(std::optional<std::string> name = std::nullopt) {
        return Speaker(Kind::other, std::move(name));
    }

    Kind kind() const { return kind_; }
    bool isMe() const { return kind_ == Kind::me; }
    /// The other speaker's name; always nothing for `me`.
    const std::optional<std::string>& name() const { return name_; }

    nlohmann::json toJson() const;
    /// Fails with "Invalid number of keys found, expected one." unless exactly one of "me" and
    /// "other" is present.
    static Result<Speaker, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const Speaker&) const = default;

private:
    Speaker(Kind kind, std::optional<std::string> name) : kind_(kind), name_(std::move(name)) {}

    Kind kind_;
    std::optional<std::string> name_;
};

/// One message of the conversation. JSON form: {"speaker", "text", "confidence"}.
class ContextTurn {
public:
    /// Clamps the confidence into 0...1; a value that is not a number is kept as it is.
    ContextTurn(Speaker speaker, std::string text, double confidence);

    const Speaker& speaker() const { return speaker_; }
    const std::string& text() const { return text_; }
    /// How sure the reader is of the attribution, 0 to 1.
    double confidence() const { return confidence_; }

    nlohmann::json toJson() const;
    /// Reading keeps the confidence as written (no clamping).
    static Result<ContextTurn, JsonError> fromJson(const nlohmann::json& json);

    /// A turn with the confidence exactly as given; only for reading stored values.
    static ContextTurn unclamped(Speaker speaker, std::string text, double confidence);

    bool operator==(const ContextTurn&) const = default;

private:
    struct Unclamped {};
    ContextTurn(Unclamped, Speaker speaker, std::string text, double confidence);

    Speaker speaker_;
    std::string text_;
    double confidence_;
};

/// The turns in the order the conversation reader delivered them. JSON form: {"turns": [...]}.
struct ConversationContext {
    std::vector<ContextTurn> turns;

    bool isEmpty() const { return turns.empty(); }

    nlohmann::json toJson() const;
    static Result<ConversationContext, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const ConversationContext&) const = default;
};

/// Whether the turns of a conversation may be shown to a model with their speakers.
class ContextAttribution {
public:
    enum class Kind { attributed, unattributed, none };

    /// A kept turn below this confidence makes the whole conversation unattributed.
    static constexpr double confidenceThreshold = 0.75;

    /// Drops turns whose text is blank, then: nothing left -> none; every kept turn at or above
    /// the threshold -> attributed; otherwise unattributed. No context counts as no turns.
    explicit ContextAttribution(const std::optional<ConversationContext>& context);

    static ContextAttribution attributed(std::vector<ContextTurn> turns);
    static ContextAttribution unattributed(std::vector<ContextTurn> turns);
    static ContextAttribution none();

    Kind kind() const { return kind_; }
    /// The kept turns; empty for `none`.
    const std::vector<ContextTurn>& turns() const { return turns_; }

    bool operator==(const ContextAttribution&) const = default;

private:
    ContextAttribution(Kind kind, std::vector<ContextTurn> turns)
        : kind_(kind), turns_(std::move(turns)) {}

    Kind kind_;
    std::vector<ContextTurn> turns_;
};

}  // namespace tone
