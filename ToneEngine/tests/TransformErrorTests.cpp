/*
 * Pins down the wording users see for transform errors, along with how errors compare and how
 * capture errors turn into them. A table pairs each error with its exact message and suggestion,
 * and one loop checks all rows, so a wording change means editing the matching row. The other
 * tests build errors through the same factory functions and compare them whole, which relies on
 * equality covering the payload as well as the kind.
 */
#include "ToneEngine/TransformError.h"

#include <gtest/gtest.h>

using namespace tone;
using Reason = ProviderAvailability::Reason;

namespace {

// One table row: an error and the exact texts it must produce.
struct Texts {
    TransformError error;
    std::string message;
    // Empty when the error offers no next step, as with a cancelled transform.
    std::optional<std::string> suggestion;
};

}  // namespace

TEST(TransformError, EveryMessageAndSuggestion) {
    // Shared by the rows whose remedy is a key, among them a missing key and several limits of the
    // on-device model.
    const std::string addKey = "Add an API key in Settings";
    // Some kinds appear more than once because their payload changes the text. An address or model
    // name is quoted when given and left out otherwise. "ja" is shown as Japanese, while "qqx" is
    // shown as the bare code. For a text that is too long, the first number is the limit and the
    // second the actual length: 1848 and 2000 read as 2000 characters against up to 1848. The
    // provider decides whether the advice is to add a key or to select less text, yet a rewrite
    // cut short reads the same for both providers.
    const std::vector<Texts> table{
        {TransformError::modelUnavailable(Reason::cliFailed("spawn failed")),
         "That command-line app didn't run: spawn failed",
         "Check it runs in a terminal, then try again."},
        {TransformError::modelUnavailable(Reason::unknown("busy")),
         "The local model is unavailable: busy",
         "Check the local model runtime, or choose another engine in Settings"},
        {TransformError::modelUnavailable(Reason::appleIntelligenceDisabled()),
         "The local model is turned off.",
         "Start the local model runtime, or choose another engine in Settings"},
        {TransformError::modelUnavailable(Reason::deviceNotEligible("http://127.0.0.1:11434/v1")),
         "Nothing answers at the local model's address, http://127.0.0.1:11434/v1.",
         "Start the local model runtime, or choose another engine in Settings"},
        {TransformError::modelUnavailable(Reason::deviceNotEligible()),
         "Nothing answers at the local model's address.",
         "Start the local model runtime, or choose another engine in Settings"},
        {TransformError::modelUnavailable(Reason::modelNotReady()),
         "No model is installed in the local model runtime.",
         "Install a model in the runtime, or choose another engine in Settings"},
        {TransformError::modelUnavailable(Reason::modelNotReady("mistral")),
         "The local model runtime has no model named mistral.",
         "Install it in the runtime, or choose another model in Settings"},
        {TransformError::modelUnavailable(Reason::missingAPIKey()), "No API key is configured.",
         addKey},
        {TransformError::modelUnavailable(Reason::cliNotFound()),
         "Quorvel couldn't find that command-line app.",
         "Choose a different source in Settings, or set its path there."},
        {TransformError::modelUnavailable(Reason::cliNotSignedIn()),
         "That command-line app isn't signed in.", "Sign in to it in a terminal, then try again."},
        {TransformError::languageNotSupportedOnDevice(LanguageCode("ja")),
         "The on-device model doesn't support Japanese.", addKey},
        {TransformError::languageNotSupportedOnDevice(LanguageCode("qqx")),
         "The on-device model doesn't support qqx.", addKey},
        {TransformError::guardrailRefused(ProviderID::foundationModels),
         "The on-device model declined to rewrite this text.", addKey},
        {TransformError::guardrailRefused(ProviderID::codexCLI),
         "The cloud model declined to rewrite this text.",
         "Try rewording the selection, or pick a different tone"},
        {TransformError::textTooLong(1848, 2000, ProviderID::foundationModels),
         "That selection is 2000 characters. The on-device model handles up to 1848.", addKey},
        {TransformError::textTooLong(1848, 2000, ProviderID::anthropic),
         "That selection is 2000 characters. The model handles up to 1848.",
         "Select less text and try again"},
        {TransformError::rewriteCutShort(ProviderID::foundationModels),
         "The rewrite was cut short before it was finished.", "Select less text and try again"},
        {TransformError::rewriteCutShort(ProviderID::anthropic),
         "The rewrite was cut short before it was finished.", "Select less text and try again"},
        {TransformError::providerFailed(ProviderID::openAI, "The API returned HTTP 500."),
         "The API returned HTTP 500.", "Try again"},
        {TransformError::captureFailed("AXError -25204"),
         "Couldn't read the selected text: AXError -25204",
         "Copy the text and paste it into Quorvel"},
        {TransformError::accessibilityNotGranted(),
         "Quorvel needs Accessibility access to read and replace selected text.",
         "Open Accessibility settings"},
        {TransformError::targetLanguageMissing(), "Translate needs a target language.",
         "Pick a language variant of this tone from the palette."},
        {TransformError::replacementFailed(), "Couldn't replace the text in that app.",
         "Copied to clipboard \xE2\x80\x94 paste it manually"},
        {TransformError::nothingSelected(), "Nothing is selected.",
         "Select some text and try again"},
        {TransformError::captureTimedOut(), "That app didn't hand over the selected text in time.",
         "Try again, or copy the text and paste it into Quorvel"},
        {TransformError::cancelled(), "Cancelled.", std::nullopt},
    };
    for (const Texts& row : table) {
        // The kind is added to a failure because the loop gives no row number. Kinds with several
        // rows are told apart by the strings in the output.
        EXPECT_EQ(row.error.message(), row.message) << rawValue(row.error.kind);
        // Compares optionals, so a missing suggestion and an empty string do not count as equal.
        EXPECT_EQ(row.error.suggestion(), row.suggestion) << rawValue(row.error.kind);
    }
}

TEST(TransformError, FromCaptureErrors) {
    // The system's detail text must come through unchanged, since the message shown to the user
    // quotes it.
    EXPECT_EQ(TransformError::fromCaptureError(CaptureError::systemFailure("AXError -1")),
              TransformError::captureFailed("AXError -1"));
    // The remaining capture errors carry no detail here, so each one only has to reach its own
    // counterpart.
    EXPECT_EQ(TransformError::fromCaptureError(CaptureError::noSelection()),
              TransformError::nothingSelected());
    EXPECT_EQ(TransformError::fromCaptureError(CaptureError::accessibilityDenied()),
              TransformError::accessibilityNotGranted());
    // A timeout stays separate from an empty selection, because the two give the user different
    // advice.
    EXPECT_EQ(TransformError::fromCaptureError(CaptureError::timedOut()),
              TransformError::captureTimedOut());
}

TEST(TransformError, EqualByCaseAndPayload) {
    // Same message, different provider: the provider counts in the comparison even though the text
    // shown is just the message.
    EXPECT_NE(TransformError::providerFailed(ProviderID::openAI, "m"),
              TransformError::providerFailed(ProviderID::anthropic, "m"));
    // Two separately built errors without a payload are equal, so callers can compare against a
    // fresh one.
    EXPECT_EQ(TransformError::cancelled(), TransformError::cancelled());
    // These two show identical texts in the table above, so equality cannot be judged by the
    // wording.
    EXPECT_NE(TransformError::rewriteCutShort(ProviderID::openAI),
              TransformError::rewriteCutShort(ProviderID::anthropic));
    // Limit and provider match, and only the actual length differs, 1849 against 1850.
    EXPECT_NE(TransformError::textTooLong(1848, 1849, ProviderID::foundationModels),
              TransformError::textTooLong(1848, 1850, ProviderID::foundationModels));
    // Language codes compare without regard to case, and the error inherits that.
    EXPECT_EQ(TransformError::languageNotSupportedOnDevice(LanguageCode("JA")),
              TransformError::languageNotSupportedOnDevice(LanguageCode("ja")));
    // The kind is the same in both, so the nested reason has to be compared too.
    EXPECT_NE(TransformError::modelUnavailable(Reason::missingAPIKey()),
              TransformError::modelUnavailable(Reason::cliNotFound()));
}
