/*
 * Builds the sentences and labels the settings panes show about model sources, tone detection,
 * screen pictures and blocked apps. The functions keep no state: callers pass in the current
 * choices and get finished text back, with nullopt or an empty string where there is nothing to
 * say. Shared pieces are composed, so destination supplies the recipient named in the privacy,
 * route, ask and detection texts, and a change there reaches all of them.
 */
#include "ToneUI/settings/SettingsCopy.h"

#include "ToneEngine/LocalModelProvider.h"

#include <set>

namespace tone {

namespace ModelSourceCopy {
namespace {

constexpr std::string_view kFallbackSuffix = " (fallback)";

std::string withFallback(std::string text, bool isFallback) {
    if (isFallback) text += kFallbackSuffix;
    return text;
}

}  // namespace

// No source is a valid input and reads as "Nothing", which lets an unset choice be labelled
// without a check by the caller.
std::string name(std::optional<ModelSource> source) {
    if (!source) return "Nothing";
    return std::string(displayName(*source));
}

// A source with a cloud vendor is labelled by that vendor's key, so the fallback form ends in "
// API key (fallback)". The others keep their plain name.
std::string sourceLabel(ModelSource source, bool isFallback) {
    std::string base = name(source);
    if (auto vendor = cloudVendor(source)) base = std::string(displayName(*vendor)) + " API key";
    return withFallback(std::move(base), isFallback);
}

std::string modelLabel(ModelSource source, bool isFallback) {
    return withFallback(name(source) + " model", isFallback);
}

// Text comes back only for the sources that offer no choice of model; an empty string means there
// is no note.
std::string modelNote(ModelSource source) {
    switch (source) {
        case ModelSource::onDevice:
            return "The local model is the only one here, so there is nothing to choose.";
        case ModelSource::codex:
            return "Codex chooses its own model.";
        default:
            return "";
    }
}

// These names are dropped into the middle of other sentences, so they carry no capital of their
// own and no full stop. There is no default case, which lets compiler warnings point at a newly
// added source; the last return only covers a value outside the enum.
std::string destination(ModelSource source) {
    switch (source) {
        case ModelSource::onDevice:
            return "this computer";
        case ModelSource::anthropic:
            return "Anthropic";
        case ModelSource::openAI:
            return "OpenAI";
        case ModelSource::claudeCode:
            return "Claude Code's provider";
        case ModelSource::codex:
            return "Codex's provider";
    }
    return "";
}

std::string privacyLine(ModelSource source) {
    switch (source) {
        case ModelSource::onDevice:
            return "Your text stays on this computer.";
        case ModelSource::anthropic:
        case ModelSource::openAI:
            return "Your text is sent to " + destination(source) + " to be rewritten.";
        case ModelSource::claudeCode:
        case ModelSource::codex:
            return "Your text is sent to " + destination(source) +
                   " to be rewritten, on your subscription. It isn't saved to disk on the way.";
    }
    return "";
}

// The order of the tests matters. Without a fallback the primary's privacy line says it all. An
// on-device primary comes next, because its text normally stays here and leaves only for what the
// local model can't take. After that the primary is remote, and the sentence depends on whether a
// failure brings the text back to this computer or on to a second recipient.
std::string routeLine(ModelSource primary, std::optional<ModelSource> fallback) {
    if (!fallback) return privacyLine(primary);
    if (primary == ModelSource::onDevice)
        return "Rewrites run on this computer, but anything the on-device model can't take — "
               "another language, or text past its limit — is sent to " +
               destination(*fallback) + " to be rewritten instead.";
    if (*fallback == ModelSource::onDevice)
        return privacyLine(primary) + " If that fails, the rewrite is retried on this computer.";
    return privacyLine(primary) + " If that fails, it is sent to " + destination(*fallback) +
           " instead.";
}

std::string askLine(ModelSource source) {
    if (source == ModelSource::onDevice) return "Nothing to ask — the local model runs here";
    return destination(source);
}

// An empty status means the check has not answered yet, which is kept apart from notFound. The
// install and sign-in hints depend on the vendor, and a broken tool adds its own detail.
std::string cliStatus(const std::optional<CLISignInStatus>& status, CLIVendor vendor) {
    if (!status) return "Checking…";
    using K = CLISignInStatus::Kind;
    switch (status->kind) {
        case K::notFound:
            return "Not installed. " + std::string(installHint(vendor));
        case K::signedOut:
            return "Found, but not signed in. " + std::string(signInHint(vendor));
        case K::signedInWithAPIKey:
            return "Signed in with an API key, so rewrites bill that API account — not your "
                   "subscription.";
        case K::broken:
            return "Found, but it didn't run: " + status->detail;
        // Account and plan are each optional: account "a" with plan "b" gives "Signed in as a ·
        // b", and with neither the line is just "Signed in".
        case K::signedIn: {
            std::string line = status->account ? "Signed in as " + *status->account : "Signed in";
            if (status->plan) line += " · " + *status->plan;
            return line;
        }
    }
    return "";
}

// A pending check is no problem yet, and neither is an API-key sign-in: that one works and only
// bills differently, which cliStatus spells out.
bool cliStatusIsProblem(const std::optional<CLISignInStatus>& status) {
    if (!status) return false;
    using K = CLISignInStatus::Kind;
    return status->kind == K::broken || status->kind == K::notFound || status->kind == K::signedOut;
}

// The std::set sorts the names and merges codes that share one English name, so the list does not
// depend on the runtime's order.
std::string localModelLanguages() {
    std::set<std::string> names;
    for (const std::string& code : LocalModelRuntime::supportedLanguages())
        names.insert(LanguageCode(code).englishName());
    // A variety listed beside its language ("Norwegian Bokmål" beside "Norwegian") is named once.
    std::erase_if(names, [&names](const std::string& name) {
        // Looking names up while erasing works because the lookup is for a first word without a
        // space, and such a name is never erased itself.
        const auto space = name.find(' ');
        return space != std::string::npos && names.contains(name.substr(0, space));
    });
    std::string text;
    std::size_t index = 0;
    for (const std::string& name : names) {
        // Three names give "A, B and C": before the second, index + 1 is 2 and a comma goes in;
        // before the third it is 3, the set's size, and " and " does. A single name gets no
        // separator.
        if (index > 0) text += index + 1 == names.size() ? " and " : ", ";
        text += name;
        ++index;
    }
    return text;
}

std::optional<std::string> onDeviceLanguageNote(ModelSource primary,
                                                std::optional<ModelSource> fallback) {
    // The limits matter if the local model is either the primary or the fallback. An absent
    // fallback compares unequal to onDevice, so it needs no check of its own.
    if (primary != ModelSource::onDevice && fallback != ModelSource::onDevice) return std::nullopt;
    return "The on-device model handles only " + localModelLanguages() +
           ", and can't take text longer than its own limit. Anything else needs one of the "
           "other sources.";
}

}  // namespace ModelSourceCopy

namespace DetectionCopy {

// nullopt means no one else receives the text; privacyNote relies on that to tell a remote source
// from the local one.
std::optional<std::string> provider(ModelSource source) {
    if (source == ModelSource::onDevice) return std::nullopt;
    return ModelSourceCopy::destination(source);
}

// Local mode is settled first, since the source then makes no difference. In the other mode a
// remote source is named as the recipient, and the on-device source gets the explanation that the
// setting has no effect. The character count is taken from minimumCharacters, so the text follows
// that constant.
std::string privacyNote(ModelSource source, ToneDetectionMode mode) {
    if (mode == ToneDetectionMode::local)
        return "The tone meter reads on this computer: every selection is scored here with its "
               "word lists and sent nowhere.";
    if (auto who = provider(source))
        return "With the tone meter set to " + *who +
               ", opening the lion's menu or the studio sends that selection's text — at least " +
               std::to_string(minimumCharacters) +
               " characters long — to them, to read how it comes across. It is the text you "
               "selected, in whatever app you selected it in. Shorter selections, and every "
               "selection when the meter reads on this computer, are scored here and sent "
               "nowhere. Merely selecting text sends nothing: it takes a click on the lion, or "
               "the shortcut.";
    return "Rewrites run on this computer, so there is no model to ask: with the on-device source "
           "selected, LLM detection has no effect and every selection is scored on this computer "
           "and sent nowhere. Pick another source under Provider to use it.";
}

}  // namespace DetectionCopy

namespace ContextCopy {

std::string title(bool hasContext) {
    return hasContext ? "Replying to" : "No conversation read";
}

std::string symbol(bool hasContext) {
    return hasContext ? "arrowshape.turn.up.left" : "text.bubble";
}

std::optional<std::string> pictureNote(ContextDecision decision, bool canReadPictures,
                                       bool hasKey) {
    switch (decision) {
        case ContextDecision::capture:
        case ContextDecision::disabledBySetting:
        case ContextDecision::blockedByApp:
            return std::nullopt;
        case ContextDecision::screenRecordingDenied:
            return "Quorvel needs Screen Recording access to take that picture. Without it, a "
                   "rewrite still runs — just with no picture to answer.";
        // Asks for one missing thing at a time: first a source that can read pictures at all, then
        // a key, then a model. Advice to pick a model appears only once a key is there.
        case ContextDecision::noModelConfigured:
            if (!canReadPictures)
                return "Nothing here can read a picture yet, so a rewrite still runs with no "
                       "picture to answer.";
            if (hasKey)
                return "Choose a model below, or a rewrite still runs with no picture to answer.";
            return "Add this provider's API key in Provider, or a rewrite still runs with no "
                   "picture to answer.";
    }
    return std::nullopt;
}

}  // namespace ContextCopy

namespace AppFilterCopy {

std::string workIn(std::string_view appName) {
    return "Work in " + std::string(appName);
}

// The strings are passed by position, so their order has to match BlockedAlertText: heading,
// explanation, the button that turns the app back on, and the one that cancels.
BlockedAlertText blockedAlert(std::string_view appName) {
    const std::string name(appName);
    return {"Quorvel is switched off in " + name,
            "You turned Quorvel off for " + name +
                " under Settings › Apps. Turn it back on to rewrite this selection.",
            "Turn On for " + name, "Cancel"};
}

}  // namespace AppFilterCopy

}  // namespace tone
