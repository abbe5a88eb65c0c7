#pragma once
// Fakes for the first-run window (tests and screenshots): a settings store in memory, a
// scripted engine behind the window's own rewrite session, agent probes, an on-device language
// list and a keyring writer that either answer at once or wait until the test answers them.

#include "ToneStorage/SettingsStore.h"
#include "ToneStorageTesting/MemoryDefaults.h"
#include "ToneUI/lion/RewriteSession.h"
#include "ToneUI/onboarding/OnboardingModel.h"
#include "ToneUI/onboarding/OnboardingWindow.h"
#include "ToneUITesting/CoroutineTesting.h"
#include "ToneUITesting/ScriptedLionServices.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tone::onboardingtest {

struct ProbeCall {
    CLIVendor vendor;
    std::optional<std::string> path;
    std::stop_token stop;
};

struct KeyWrite {
    std::string key;
    CloudVendor vendor;
};

struct OnboardingFixture {
    OnboardingFixture();
    ~OnboardingFixture();

    /// The model, built on first use from the fields below.
    OnboardingModel& model();
    std::shared_ptr<OnboardingModel> shared();
    /// A controller over the model; `closed` counts its onClose reports.
    OnboardingController& controller();

    testdoubles::MemoryDefaults defaults;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<testing::ScriptedRewriter> rewriter =
        std::make_shared<testing::ScriptedRewriter>();
    std::vector<LanguageCode> languages{LanguageCode("en")};
    bool access = false;
    std::vector<Tone> tones;

    /// The on-device list; answered at once unless `languagesWait`.
    SupportedLanguages onDevice;
    bool languagesWait = false;
    testing::PendingReplies<SupportedLanguages> languageReplies;

    /// The local model runtime's answer, at once unless `localWait`.
    LocalModelState local{ProviderAvailability::available(), "http://127.0.0.1:11434/v1"};
    bool localWait = false;
    int localChecks = 0;
    testing::PendingReplies<LocalModelState> localReplies;

    /// Agent probes: answered at once by `probeAnswer` unless it is empty.
    std::function<CLISignInStatus(CLIVendor, const std::optional<std::string>&)> probeAnswer =
        [](CLIVendor, const std::optional<std::string>&) { return CLISignInStatus::notFound(); };
    std::vector<ProbeCall> probes;
    testing::PendingReplies<CLISignInStatus> probeReplies;

    /// Key writes: answered at once with `keyAnswer` unless `keysWait`.
    std::vector<KeyWrite> keys;
    Result<Ok, APIKeyStoreError> keyAnswer = Ok{};
    bool keysWait = false;
    testing::PendingReplies<Result<Ok, APIKeyStoreError>> keyReplies;

    bool launchEnabled = false;
    std::optional<std::string> launchMessage;
    int launchChanges = 0;
    int finished = 0;

    int turnOnCalls = 0;
    int settingsCalls = 0;
    bool confirmAnswer = true;
    int confirmCalls = 0;
    bool withDesktopSettings = true;
    int closed = 0;

    std::shared_ptr<OnboardingModel> built;
    std::unique_ptr<OnboardingController> builtController;
};

Tone tone(std::string id, std::string title = "");
/// Runs the posted events, deferred deletions included.
void releasePending();

}  // namespace tone::onboardingtest
