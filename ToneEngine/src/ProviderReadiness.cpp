/*
 * Decides whether a rewrite can be started and, if not, which single obstacle to show. evaluate()
 * checks Accessibility access first, then hands the key state or the command line tool's sign-in
 * status to forKey() or forAgent(), depending on the source. The resulting kind selects the
 * sentence from message() and the button title from actionTitle(), so a new kind needs a case in
 * both and in rawValue().
 */
#include "ToneEngine/ProviderReadiness.h"

#include "ToneCore/Text.h"

namespace tone {
namespace {

// The vendor travels with each obstacle so that message() can name it; ready carries none.
ProviderReadiness forKey(CloudVendor vendor, ProviderReadiness::KeyState state) {
    using S = ProviderReadiness::KeyState;
    switch (state) {
        case S::absent: return ProviderReadiness::needsKey(vendor);
        case S::malformed: return ProviderReadiness::malformedKey(vendor);
        case S::present: return ProviderReadiness::ready();
        case S::unreadable: return ProviderReadiness::keychainUnreadable(vendor);
    }
    return ProviderReadiness::needsKey(vendor);
}

ProviderReadiness forAgent(CLIVendor vendor, const std::optional<CLISignInStatus>& status) {
    // No status yet means the tool has not reported, which is shown as checking and not as a
    // failure.
    if (!status) return ProviderReadiness::checking();
    using K = CLISignInStatus::Kind;
    switch (status->kind) {
        case K::broken: return ProviderReadiness::cliBroken(vendor);
        case K::signedIn:
        // Both ways of being signed in count as ready; the difference is not passed on.
        case K::signedInWithAPIKey: return ProviderReadiness::ready();
        case K::notFound: return ProviderReadiness::cliMissing(vendor);
        case K::signedOut: return ProviderReadiness::needsSignIn(vendor);
    }
    return ProviderReadiness::checking();
}

}  // namespace

ProviderReadiness ProviderReadiness::evaluate(ModelSource source, bool accessibilityGranted, KeyState keyState,
                                              const std::optional<CLISignInStatus>& cliStatus) {
    // Missing access hides every other obstacle: without it, a missing key is not mentioned until
    // access is granted.
    if (!accessibilityGranted) return needsAccessibility();
    switch (source) {
        // Neither the key state nor the tool status is looked at for this source.
        case ModelSource::onDevice: return ready();
        case ModelSource::anthropic: return forKey(CloudVendor::anthropic, keyState);
        case ModelSource::openAI: return forKey(CloudVendor::openAI, keyState);
        case ModelSource::claudeCode: return forAgent(CLIVendor::claudeCode, cliStatus);
        case ModelSource::codex: return forAgent(CLIVendor::codex, cliStatus);
    }
    return checking();
}

std::optional<std::string> ProviderReadiness::message() const {
    // The vendors are optional, and only the kinds about a key or a tool put them in their text.
    // The empty fallback lets both names be prepared before the switch without reading an absent
    // value.
    const std::string cloud = cloudVendor ? std::string(displayName(*cloudVendor)) : "";
    const std::string agent = cliVendor ? std::string(displayName(*cliVendor)) : "";
    switch (kind) {
        case Kind::needsKey: return "No " + cloud + " key yet, so rewrites can't run.";
        case Kind::malformedKey:
            return "That doesn't look like a " + cloud + " key. Check you pasted the whole thing, once.";
        case Kind::keychainUnreadable:
            return "Your " + cloud + " key is saved but can't be read right now. It hasn't been lost.";
        case Kind::needsSignIn: return agent + " is installed but not signed in.";
        case Kind::cliMissing: return agent + " isn't installed, or isn't where Quorvel looked.";
        case Kind::cliBroken: return agent + " is installed but won't run. Reinstalling usually fixes it.";
        // Nothing for the user to act on, so there is no text; actionTitle() gives no button for
        // the same two kinds.
        case Kind::checking:
        case Kind::ready: return std::nullopt;
        case Kind::needsAccessibility:
            return "Quorvel can't read what you select until the system gives it Accessibility access.";
    }
    return std::nullopt;
}

std::optional<std::string> ProviderReadiness::actionTitle() const {
    switch (kind) {
        case Kind::needsKey:
        case Kind::malformedKey: return "Enter key";
        case Kind::keychainUnreadable: return "Try again";
        // All three obstacles are removed outside the app, so the one action offered is to look
        // again.
        case Kind::needsSignIn:
        case Kind::cliMissing:
        case Kind::cliBroken: return "Check again";
        case Kind::checking:
        case Kind::ready: return std::nullopt;
        case Kind::needsAccessibility: return "Grant access";
    }
    return std::nullopt;
}

// False in one case only: blank text while the stored key is unreadable, the state in which
// message() says that the key has not been lost. Blank text with a present key gives true, and so
// does any non-blank text with an unreadable one.
bool ProviderReadiness::shouldSaveKey(std::string_view text, KeyState state) {
    return !(text::trimmed(text).empty() && state == KeyState::unreadable);
}

std::string_view rawValue(ProviderReadiness::Kind kind) {
    using K = ProviderReadiness::Kind;
    switch (kind) {
        case K::needsKey: return "needsKey";
        case K::malformedKey: return "malformedKey";
        case K::keychainUnreadable: return "keychainUnreadable";
        case K::needsSignIn: return "needsSignIn";
        case K::cliMissing: return "cliMissing";
        case K::cliBroken: return "cliBroken";
        case K::checking: return "checking";
        case K::ready: return "ready";
        case K::needsAccessibility: return "needsAccessibility";
    }
    // Reached only by a value outside the named kinds, which yields an empty view.
    return {};
}

std::string_view rawValue(ProviderReadiness::KeyState state) {
    using S = ProviderReadiness::KeyState;
    switch (state) {
        case S::absent: return "absent";
        case S::malformed: return "malformed";
        case S::present: return "present";
        case S::unreadable: return "unreadable";
    }
    return {};
}

}  // namespace tone
