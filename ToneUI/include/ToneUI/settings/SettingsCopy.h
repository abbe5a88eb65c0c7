#pragma once
// The settings window's texts that name an engine, say where text goes, explain the tone meter
// or the conversation context, and the per-application switch's texts. Pure functions.

#include "ToneCore/CLIVendor.h"
#include "ToneCore/ContextDecision.h"
#include "ToneCore/ModelSource.h"
#include "ToneEngine/CLIProbe.h"
#include "ToneEngine/ToneDetectionMode.h"

#include <optional>
#include <string>

namespace tone {

namespace ModelSourceCopy {
/// The engine's display name; "Nothing" for no engine.
std::string name(std::optional<ModelSource> source);
/// The label of an engine choice, with " (fallback)" for the fallback.
std::string sourceLabel(ModelSource source, bool isFallback);
/// The name followed by " model", with " (fallback)" for the fallback.
std::string modelLabel(ModelSource source, bool isFallback);
/// Why no model can be chosen; empty where a picker is shown.
std::string modelNote(ModelSource source);
/// Where the text goes: "this computer", "Anthropic", "Codex's provider"…
std::string destination(ModelSource source);
std::string privacyLine(ModelSource source);
std::string routeLine(ModelSource primary, std::optional<ModelSource> fallback);
/// Who the tone meter would ask.
std::string askLine(ModelSource source);
/// An agent's status line; "Checking…" before the first probe.
std::string cliStatus(const std::optional<CLISignInStatus>& status, CLIVendor vendor);
/// Whether an agent's status line is drawn in red (missing, signed out, broken).
bool cliStatusIsProblem(const std::optional<CLISignInStatus>& status);
/// The English names of the languages the local model is offered for (the language gate's
/// list), in alphabetical order: "Arabic, Chinese, … and Vietnamese".
std::string localModelLanguages();
/// Present when the primary or the fallback is the on-device engine.
std::optional<std::string> onDeviceLanguageNote(ModelSource primary,
                                                std::optional<ModelSource> fallback);
}  // namespace ModelSourceCopy

namespace DetectionCopy {
inline constexpr std::string_view title = "Tone meter";
/// The tone meter's minimum length for asking a model.
inline constexpr int minimumCharacters = 4;
/// Who judges the text; none for the on-device engine.
std::optional<std::string> provider(ModelSource source);
/// What the tone meter sends, as the meter is set now: with the word lists, nothing; asking the
/// primary engine's model, what goes to whom (or that the on-device engine has none to ask).
std::string privacyNote(ModelSource source, ToneDetectionMode mode);
}  // namespace DetectionCopy

namespace ContextCopy {
std::string title(bool hasContext);
/// The bundled icon's name.
std::string symbol(bool hasContext);
std::optional<std::string> pictureNote(ContextDecision decision, bool canReadPictures, bool hasKey);
}  // namespace ContextCopy

/// The alert shown when the shortcut is pressed in a switched-off application.
struct BlockedAlertText {
    std::string title;
    std::string message;
    std::string confirm;
    std::string cancel;

    bool operator==(const BlockedAlertText&) const = default;
};

namespace AppFilterCopy {
inline constexpr std::string_view worksIn = "Works in";
inline constexpr std::string_view everywhereElse = "Everywhere else";
inline constexpr std::string_view emptyNote =
    "Quorvel isn't switched on anywhere yet. Add an application to work in it.";
inline constexpr std::string_view searchFieldsNote =
    "Quorvel stays out of browser address bars and search boxes. Password fields are always "
    "skipped, everywhere.";
std::string workIn(std::string_view appName);
BlockedAlertText blockedAlert(std::string_view appName);
}  // namespace AppFilterCopy

}  // namespace tone
