/*
 * Builds the wording of the onboarding screens: titles, option details, status lines, step labels
 * and a sample sentence to rewrite. The functions map a step, vendor, status or list of languages
 * to a finished string. Fixed texts that depend on the key combination, and the table of sample
 * sentences, are function-local statics: they are built on the first call and returned by
 * reference. The step widgets and OnboardingModel call in here, so the wording built here can
 * change without touching either of them.
 */
#include "ToneUI/onboarding/OnboardingCopy.h"

#include "ToneCapture/KeyCombo.h"

namespace tone {

// The switch has no default, so a compiler that checks enum switches can point here when a step is
// added. A value outside the enum gives an empty view.
std::string_view rawValue(OnboardingStep step) {
    switch (step) {
        case OnboardingStep::access:
            return "access";
        case OnboardingStep::engine:
            return "engine";
        case OnboardingStep::check:
            return "check";
        case OnboardingStep::gesture:
            return "gesture";
    }
    return {};
}

namespace OnboardingCopy {

std::string accessTitle(bool granted) {
    return granted ? "Accessibility access granted" : "Quorvel needs Accessibility access";
}

std::string cliOptionTitle(CLIVendor agent) {
    return std::string(displayName(agent)) + " — a subscription you already pay for";
}

std::string ownKeyOptionTitle(CloudVendor vendor) {
    return CloudVendorCopy::phrase(vendor, "Your own ", " key");
}

std::string pathPrompt(CLIVendor agent) {
    return "Path to " + std::string(displayName(agent));
}

std::string appleCannotHandle(const LanguageCode& language) {
    return "The local model does not handle " + language.englishName() + ", " +
           "so it cannot rewrite what you write. Pick one of the others.";
}

// Only the first unsupported language is named; with two in the list the second is left out. The
// caller's order therefore decides which one the user reads about.
std::string appleOptionDetail(const std::vector<LanguageCode>& unsupported) {
    if (unsupported.empty())
        return "Free, and nothing leaves this computer. Suitable for the languages you write in.";
    return "Free, and nothing leaves this computer — but it does not handle " +
           unsupported.front().englishName() + ".";
}

std::string localModelUnavailable(const ProviderAvailability::Reason& reason,
                                  std::string_view address) {
    using K = ProviderAvailability::Reason::Kind;
    // Copied into a std::string so that + can join it to the literals below.
    const std::string at(address);
    // Two reasons have fixed advice built around the address. For unknown and cliFailed the
    // reason's own description is shown whole, without the address; when it is empty they break
    // out to the same general line as the kinds not listed.
    switch (reason.kind) {
        case K::deviceNotEligible:
            return "Nothing answers at " + at +
                   ". Start a local model runtime there (Ollama or llama.cpp's server), then "
                   "come back.";
        case K::modelNotReady:
            return "The runtime at " + at +
                   " answers, but has no model installed. Install one in it, then come back.";
        case K::unknown:
        case K::cliFailed:
            if (!reason.description.empty()) return reason.description;
            break;
        default:
            break;
    }
    return "The local model at " + at + " can't rewrite right now.";
}

std::string cliStatus(const CLISignInStatus& status) {
    switch (status.kind) {
        case CLISignInStatus::Kind::broken:
            return "Found, but it did not answer. Reinstalling it usually fixes that.";
        case CLISignInStatus::Kind::signedIn:
            return "Found, and you are signed in.";
        case CLISignInStatus::Kind::notFound:
            return "Not found. If you have it, give the path to it below.";
        case CLISignInStatus::Kind::signedOut:
            return "Found, but not signed in. Run it in a terminal and sign in, then come back.";
        case CLISignInStatus::Kind::signedInWithAPIKey:
            return "Found, but signed in with an API key — this bills an API account, not your "
                   "subscription.";
    }
    return {};
}

std::string ownKeyDetail(CloudVendor vendor) {
    return "Your key, kept in the keyring on this computer. " + std::string(displayName(vendor)) +
           " bills you directly.";
}

std::string keySaveFailed(std::string_view keyringText) {
    return "Couldn't save to the keyring: " + std::string(keyringText);
}

// Names the default combination, not one read from settings. The text lives until the program
// ends, so callers may keep the reference.
const std::string& gestureSummary() {
    static const std::string text =
        "Select text anywhere, press " + KeyCombo::defaultCombo().displayString();
    return text;
}

const std::vector<std::string>& gestureSteps() {
    static const std::vector<std::string> steps{
        "Select some text in any app — a message you are about to send is ideal.",
        "Press " + KeyCombo::defaultCombo().displayString() + ".",
        "Pick a tone from the lion's menu. Your selection is replaced in place.",
    };
    return steps;
}

// position counts from zero, as the loop in GestureStep does: 0 gives "1.".
std::string stepNumber(int position) {
    return std::to_string(position + 1) + ".";
}

std::string stillOnApple(const LanguageCode& language) {
    return "You are still on the local model, which does not handle " + language.englishName() +
           ". Settings › Provider is where that changes.";
}

std::string stepLabel(OnboardingStep step) {
    // Counts along allOnboardingSteps from 1 until the step is found, so the list's order sets the
    // numbers: its third entry gets "Step 3". A step that is not in the list would count one past
    // its size.
    int position = 1;
    for (OnboardingStep candidate : allOnboardingSteps) {
        if (candidate == step) break;
        ++position;
    }
    return "Step " + std::to_string(position) + " of " + std::to_string(allOnboardingSteps.size());
}

}  // namespace OnboardingCopy

namespace CheckPhrase {

const std::vector<std::pair<LanguageCode, std::string>>& phrases() {
    // The first row is also the fallback of phrase(), so it is what users with none of these
    // languages see. Codes are compared with a language's base(), so a new row needs its code in
    // that form.
    static const std::vector<std::pair<LanguageCode, std::string>> table{
        {LanguageCode("en"), "This is the third time I've asked. Just get it done."},
        {LanguageCode("ru"), "Я прошу уже третий раз. Сделай наконец."},
        {LanguageCode("uk"), "Я прошу втретє. Зроби вже нарешті."},
        {LanguageCode("pl"), "Proszę o to już trzeci raz. Zrób to wreszcie."},
        {LanguageCode("de"), "Ich frage jetzt zum dritten Mal. Mach es endlich."},
        {LanguageCode("fr"), "C'est la troisième fois que je demande. Fais-le."},
        {LanguageCode("es"), "Es la tercera vez que lo pido. Hazlo de una vez."},
        {LanguageCode("ar"), "أطلب هذا للمرة الثالثة. أنجزه الآن."},
        {LanguageCode("hi"), "मैं तीसरी बार कह रहा हूँ। अब कर दो।"},
    };
    return table;
}

std::string phrase(const std::vector<LanguageCode>& languages) {
    // The user's order wins over the table's: with the bases "it" and then "de", the first finds
    // no row and the German sentence is returned. An empty list gives the first row.
    for (const LanguageCode& language : languages) {
        const std::string base = language.base();
        for (const auto& [code, sentence] : phrases())
            if (code.rawValue() == base) return sentence;
    }
    return phrases().front().second;
}

}  // namespace CheckPhrase

namespace CloudVendorCopy {

std::string phrase(CloudVendor vendor, std::string_view prefix, std::string_view suffix) {
    return std::string(prefix) + std::string(displayName(vendor)) + std::string(suffix);
}

std::string apiKeyLabel(CloudVendor vendor) {
    return phrase(vendor, "", " API key");
}

}  // namespace CloudVendorCopy

}  // namespace tone
