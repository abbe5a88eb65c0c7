/*
 * Builds the onboarding model, and on request its window controller, over callbacks that point
 * back into the fixture. The callbacks read the fixture's fields when they run, so a test can
 * change an answer after the model exists. Each asynchronous request yields either a finished task
 * or one that waits in a reply queue. Model and controller are built once and must go before the
 * fixture's fields do.
 */
#include "ToneUITesting/OnboardingFakes.h"

#include <QCoreApplication>

namespace tone::onboardingtest {

namespace {

template <class T>
QCoro::Task<T> ready(T value) {
    co_return value;
}

}  // namespace

void releasePending() {
    // Deferred deletions are sent explicitly, after the ordinary events. The rounds repeat because
    // a deletion can post events that the next pump has to run.
    for (int i = 0; i < 3; ++i) {
        testing::pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

Tone tone(std::string id, std::string title) {
    if (title.empty()) title = id;
    return Tone{ToneID{id}, "🙂", title, "Rewrite.", ToneOrigin::builtIn, false};
}

OnboardingFixture::OnboardingFixture() {
    testing::ensureApplication();
    settings = std::make_unique<SettingsStore>(
        defaults, std::vector<LanguageCode>{LanguageCode("en")}, AppFilter::defaultFilter());
    tones = {tone("professional", "Professional"), tone("softer", "Softer")};
}

OnboardingFixture::~OnboardingFixture() {
    builtController.reset();
    // This drops only the fixture's reference: a test that keeps the pointer from shared() also
    // keeps callbacks into the destroyed fixture.
    built.reset();
    // The model and window go through the event loop; let them go before the fakes do.
    releasePending();
}

std::shared_ptr<OnboardingModel> OnboardingFixture::shared() {
    if (built) return built;
    auto session = std::make_shared<RewriteSession>(rewriter);
    built = OnboardingModel::create(
        session, *settings, languages,
        [this]() -> QCoro::Task<SupportedLanguages> {
            if (languagesWait) return languageReplies.wait();
            return ready(onDevice);
        },
        [this]() -> QCoro::Task<LocalModelState> {
            ++localChecks;
            if (localWait) return localReplies.wait();
            return ready(local);
        },
        [this] { return access; },
        [this](CLIVendor vendor, std::optional<std::string> path,
               std::stop_token stop) -> QCoro::Task<CLISignInStatus> {
            // Recorded before answering, so a test can inspect the path and stop token while the
            // probe still waits.
            probes.push_back({vendor, path, stop});
            if (probeAnswer) return ready(probeAnswer(vendor, path));
            return probeReplies.wait();
        },
        [this](std::string key, CloudVendor vendor) -> QCoro::Task<Result<Ok, APIKeyStoreError>> {
            keys.push_back({key, vendor});
            if (keysWait) return keyReplies.wait();
            return ready(keyAnswer);
        },
        [this] { return tones; },
        LaunchAtLogin{[this] { return launchEnabled; },
                      [this](bool on) -> std::optional<std::string> {
                          ++launchChanges;
                          // A message stands for a refused change: with "denied" set, turning it
                          // on returns "denied" and `launchEnabled` stays false.
                          if (!launchMessage) launchEnabled = on;
                          return launchMessage;
                      }},
        [this] {
            ++finished;
            // Looked up when the model finishes, because the controller is built after the model
            // and may not exist at all.
            if (builtController) builtController->close();
        });
    return built;
}

OnboardingModel& OnboardingFixture::model() {
    return *shared();
}

OnboardingController& OnboardingFixture::controller() {
    if (builtController) return *builtController;
    // This local hides the bool member `access`, which the model's callback reads.
    OnboardingAccess access;
    access.turnOn = [this] { ++turnOnCalls; };
    if (withDesktopSettings) access.openSettings = [this] { ++settingsCalls; };
    access.confirm = [this](QWidget*) {
        ++confirmCalls;
        return confirmAnswer;
    };
    builtController =
        std::make_unique<OnboardingController>(shared(), access, [this] { ++closed; });
    return *builtController;
}

}  // namespace tone::onboardingtest
