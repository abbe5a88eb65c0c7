#pragma once
// Every text of the first-run window, its sample sentences per language, and the texts built
// around an API vendor's name. Names of places and products of the original platform are
// their Linux equivalents: "this computer", "the local model", "a terminal", "keyring",
// "Ctrl+Shift+T".

#include "ToneCore/CLIVendor.h"
#include "ToneCore/ModelSource.h"
#include "ToneCore/Tone.h"
#include "ToneEngine/CLIProbe.h"
#include "ToneEngine/RewriteProvider.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tone {

enum class OnboardingStep { access, engine, check, gesture };

inline constexpr std::array<OnboardingStep, 4> allOnboardingSteps{
    OnboardingStep::access, OnboardingStep::engine, OnboardingStep::check, OnboardingStep::gesture};

std::string_view rawValue(OnboardingStep step);

namespace OnboardingCopy {

std::string accessTitle(bool granted);
inline constexpr std::string_view accessExplanation =
    "Quorvel reads the text you select and writes the rewrite back in its place. The system "
    "requires Accessibility access for both. Quorvel never monitors what you type, and never "
    "touches password fields.";
inline constexpr std::string_view openAccessibilitySettings = "Open Accessibility settings";
inline constexpr std::string_view waitingForAccess = "Waiting for access…";
// The Linux access step: accessibility is one switch of the desktop, turned on by Quorvel
// after the user agrees, and read by applications only when they start.
inline constexpr std::string_view turnOnAccessibility = "Turn on accessibility";
inline constexpr std::string_view confirmTitle = "Turn on accessibility?";
inline constexpr std::string_view confirmText =
    "Quorvel will turn on the desktop's accessibility support, so that it can read the text you "
    "select and write the rewrite back. Screen readers and other assistive tools use the same "
    "switch.";
inline constexpr std::string_view confirmButton = "Turn On";
inline constexpr std::string_view cancelButton = "Cancel";
inline constexpr std::string_view restartNote =
    "Applications that were already open before accessibility was turned on must be restarted "
    "before Quorvel can read them.";

inline constexpr std::string_view engineQuestion = "Where should the rewriting happen?";
inline constexpr std::string_view appleOptionTitle = "The local model, on this computer";
std::string cliOptionTitle(CLIVendor agent);
std::string ownKeyOptionTitle(CloudVendor vendor);
inline constexpr std::string_view providerLabel = "Provider";
std::string pathPrompt(CLIVendor agent);
std::string appleCannotHandle(const LanguageCode& language);
std::string appleOptionDetail(const std::vector<LanguageCode>& unsupported);
/// The local model's row when its runtime cannot rewrite: what is true at `address`.
std::string localModelUnavailable(const ProviderAvailability::Reason& reason,
                                  std::string_view address);
/// The agent row's detail; a broken agent's own message is not shown.
std::string cliStatus(const CLISignInStatus& status);
/// An agent row whose probe has not answered yet.
inline constexpr std::string_view checking = "Checking…";
std::string ownKeyDetail(CloudVendor vendor);
/// A key the keyring refused, with the keyring's own words.
std::string keySaveFailed(std::string_view keyringText);

inline constexpr std::string_view checkTitle = "Let's see it work";
inline constexpr std::string_view youWrote = "You wrote";
inline constexpr std::string_view suggests = "Quorvel suggests";
inline constexpr std::string_view rewriteIt = "Rewrite it";
inline constexpr std::string_view checkAgain = "Check again";
inline constexpr std::string_view backToChoice = "Back to the choice";

/// "Select text anywhere, press Ctrl+Shift+T".
const std::string& gestureSummary();
const std::vector<std::string>& gestureSteps();
inline constexpr std::string_view appsNote =
    "Quorvel starts out switched on in your messaging, mail and browser apps, and stays out of "
    "everything else. Settings › Apps is where you change that.";
/// "1." for position 0.
std::string stepNumber(int position);
std::string stillOnApple(const LanguageCode& language);
inline constexpr std::string_view launchAtLoginLabel = "Start Quorvel when I log in";
inline constexpr std::string_view doneTitle = "That's it — you've done it.";

/// "Step 1 of 4" … "Step 4 of 4".
std::string stepLabel(OnboardingStep step);
inline constexpr std::string_view decideLaterButton = "I'll decide later";
inline constexpr std::string_view skipCheckButton = "Skip the check";
inline constexpr std::string_view nextButton = "Next";
inline constexpr std::string_view backButton = "Back";
inline constexpr std::string_view closeButton = "Close";
inline constexpr std::string_view windowTitle = "Quorvel";

}  // namespace OnboardingCopy

namespace CheckPhrase {
/// The nine sample sentences, in table order.
const std::vector<std::pair<LanguageCode, std::string>>& phrases();
/// The sentence of the first language whose base has one; else the English one.
std::string phrase(const std::vector<LanguageCode>& languages);
}  // namespace CheckPhrase

namespace CloudVendorCopy {
std::string phrase(CloudVendor vendor, std::string_view prefix, std::string_view suffix);
/// "Anthropic API key".
std::string apiKeyLabel(CloudVendor vendor);
}  // namespace CloudVendorCopy

}  // namespace tone
