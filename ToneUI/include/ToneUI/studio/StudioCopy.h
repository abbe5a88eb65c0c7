#pragma once
// The studio's fixed texts, and the value that tells the shell whether a new selection ends
// the open studio.

#include "ToneCore/TransformRequest.h"

#include <optional>
#include <string>
#include <string_view>

namespace tone {

namespace StudioCopy {
inline constexpr std::string_view addresseeLabel = "Writing to";
inline constexpr std::string_view toneLabel = "Make it";
inline constexpr std::string_view languageLabel = "Translate to";
inline constexpr std::string_view anyone = "Anyone";
inline constexpr std::string_view noTranslation = "Don't translate";

inline constexpr std::string_view productName = "Quorvel";
inline constexpr std::string_view lion = "\U0001F981";
inline constexpr std::string_view riskLabel = "Original message risk";
inline constexpr std::string_view approximateHelp =
    "Approximate: Quorvel has no word list for this language, so only language-neutral "
    "signals were counted.";
inline constexpr std::string_view addresseeMenuHelp = "The addressees not on your row";
inline constexpr std::string_view anyLanguageHelp = "Any other language";
inline constexpr std::string_view replyingTo = "Replying to";
inline constexpr std::string_view noConversation = "No conversation read";
inline constexpr std::string_view dropConversation =
    "Don't use this conversation for the next rewrite";
inline constexpr std::string_view recommended = "Recommended version";
inline constexpr std::string_view edited = "Edited \u2014 use Refresh to re-run";
inline constexpr std::string_view stepperHelp = "Step through the versions Refresh has produced";
inline constexpr std::string_view copy = "Copy";
inline constexpr std::string_view copied = "Copied";
inline constexpr std::string_view collapse = "Collapse";
inline constexpr std::string_view collapseHelp =
    "Go back to the short menu, and open that next time";
inline constexpr std::string_view refresh = "Refresh";
inline constexpr std::string_view replace = "Replace text";
inline constexpr std::string_view replaceUnavailableHelp =
    "The app this text came from is no longer running, so there is nowhere to write it back. "
    "Copy still works.";
}  // namespace StudioCopy

/// Set while a studio is open.
struct StudioLifetime {
    std::string original;

    /// A new selection ends the studio when, trimmed, it is not empty and differs from the
    /// studio's text.
    bool shouldClose(const std::string& selection) const;
    /// Replace is offered only when the application the text came from is known.
    static bool canReplace(const std::optional<CaptureContext>& source);

    bool operator==(const StudioLifetime&) const = default;
};

}  // namespace tone
