#pragma once
// The first-run window's state: the step on show, whether the user may go on, the engine
// picked with the key or agent path typed for it, the trial rewrite, and whether a real rewrite
// was seen. Bound to the main thread. The model is shared with the tasks that run on it (a
// trial, a refresh, a key save keep it alive until they end) and is released through the event
// loop, never inside one of its own calls.

#include "ToneCore/Result.h"
#include "ToneCore/Tone.h"
#include "ToneEngine/CLIProbe.h"
#include "ToneEngine/RewriteProvider.h"
#include "ToneEngine/TransformError.h"
#include "ToneStorage/APIKeyStoring.h"
#include "ToneUI/onboarding/EngineChoice.h"
#include "ToneUI/onboarding/OnboardingCopy.h"
#include "ToneUI/settings/AgentStatusModel.h"
#include "ToneUI/settings/Facilities.h"

#include <QObject>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tone {

class RewriteSession;
class SettingsStore;

/// The trial rewrite of the check step.
struct CheckState {
    enum class Kind { done, failed, idle, running };

    Kind kind = Kind::idle;
    std::string text;                     // done
    std::optional<TransformError> error;  // failed

    static CheckState done(std::string text) { return {Kind::done, std::move(text), {}}; }
    static CheckState failed(TransformError error) { return {Kind::failed, {}, std::move(error)}; }
    static CheckState idle() { return {}; }
    static CheckState running() { return {Kind::running, {}, {}}; }

    bool operator==(const CheckState& other) const;
};

class OnboardingModel : public QObject, public std::enable_shared_from_this<OnboardingModel> {
    Q_OBJECT
public:
    /// The on-device model's languages; none when there is no known limit.
    using OnDeviceLanguages = std::function<QCoro::Task<SupportedLanguages>()>;
    /// Asks the local model runtime whether it can rewrite (off the main thread).
    using LocalModelCheck = std::function<QCoro::Task<LocalModelState>()>;
    /// Probes one agent, at the path or by search when none; the work runs off the main
    /// thread and stops early when the token asks.
    using ProbeCLI = std::function<QCoro::Task<CLISignInStatus>(
        CLIVendor vendor, std::optional<std::string> path, std::stop_token stop)>;
    /// Stores a key in the vendor's keyring slot, off the main thread.
    using WriteKey = std::function<QCoro::Task<Result<Ok, APIKeyStoreError>>(std::string key,
                                                                             CloudVendor vendor)>;
    using ToneList = std::function<std::vector<Tone>()>;

    /// The only way to make a model: the shared pointer releases it with deleteLater.
    static std::shared_ptr<OnboardingModel> create(
        std::shared_ptr<RewriteSession> session, SettingsStore& settings,
        std::vector<LanguageCode> systemLanguages, OnDeviceLanguages onDeviceLanguages,
        LocalModelCheck localModelCheck, const std::function<bool()>& isAccessGranted,
        ProbeCLI probeCLI, WriteKey writeKey, ToneList tones, LaunchAtLogin launchAtLogin,
        std::function<void()> onFinished);

    /// The blocking agent probe of the settings window, run on a worker thread.
    static ProbeCLI probeOnWorker(AgentProbe probe);
    /// The key store's user-asked save (it may let the keyring prompt), on a worker thread.
    /// The store must outlive the model.
    static WriteKey interactiveKeyWriter(APIKeyStoring& store);

    // Tracked state; `changed` follows every change of any of it.
    OnboardingStep step() const { return step_; }
    bool isAccessGranted() const { return accessGranted_; }
    const std::vector<EngineOption>& options() const { return options_; }
    const std::optional<EngineChoice>& selection() const { return selection_; }
    const std::vector<LanguageCode>& unsupportedByApple() const { return unsupportedByApple_; }
    bool skippedTheEngine() const { return skippedTheEngine_; }
    const CheckState& check() const { return check_; }
    bool sawRewrite() const { return sawRewrite_; }
    bool skippedTheCheck() const { return skippedTheCheck_; }
    const std::string& keyDraft() const { return keyDraft_; }
    const std::string& pathDraft() const { return pathDraft_; }
    bool hasOfferedLaunchAtLogin() const { return hasOfferedLaunchAtLogin_; }
    const std::optional<std::string>& launchError() const { return launchError_; }
    /// The keyring's refusal of the key typed on the engine step, shown under the key field.
    const std::optional<std::string>& keyError() const { return keyError_; }
    /// A key save is under way ("Next" waits for it).
    bool isSavingKey() const { return savingKey_; }

    RewriteSession& session() const { return *session_; }
    SettingsStore& settings() const { return settings_; }
    const std::vector<LanguageCode>& systemLanguages() const { return systemLanguages_; }

    // Derived values.
    bool canAdvance() const;
    std::optional<CLISignInStatus> selectedCLIStatus() const;
    std::optional<Tone> checkTone() const;
    std::string checkPhrase() const;
    bool canStartCheck() const;
    CloudVendor ownKeyVendor() const;
    bool isComplete() const;
    bool isBeforeLastStep() const { return step_ != OnboardingStep::gesture; }
    std::optional<LanguageCode> unsupportedLanguageNote() const;
    bool isLaunchAtLoginEnabled() const;

    // Operations (main thread). The asynchronous ones may be left unawaited.
    /// Stores a typed own key first (waiting for the keyring; a refusal stays on the step with
    /// `keyError`), then goes to the next step.
    QCoro::Task<> advance();
    void back();
    void skipEngine();
    void skipCheck();
    QCoro::Task<> runCheck();
    /// Rebuilds `options`: the local model's runtime is asked, then each agent probed. With
    /// nothing picked it then picks the local model when it is ready, else the first agent
    /// signed in. The newest refresh wins; one whose token is stopped assigns nothing.
    QCoro::Task<> refresh(std::stop_token stop = {});
    void select(const EngineOption& option);
    void setOwnKeyVendor(CloudVendor vendor);
    void setKeyDraft(std::string text);
    void setPathDraft(std::string text);
    void offerLaunchAtLogin();
    void setLaunchAtLogin(bool enabled);
    void noteRewriteSeen();
    void setAccessGranted(bool granted);
    void markIntroductionSeen();

Q_SIGNALS:
    void changed();

private:
    struct Services {
        std::shared_ptr<RewriteSession> session;
        SettingsStore* settings;
        std::vector<LanguageCode> systemLanguages;
        OnDeviceLanguages onDeviceLanguages;
        LocalModelCheck localModelCheck;
        bool accessGranted;
        ProbeCLI probeCLI;
        WriteKey writeKey;
        ToneList tones;
        LaunchAtLogin launchAtLogin;
        std::function<void()> onFinished;
    };
    explicit OnboardingModel(Services services);

    template <class T>
    void assign(T& field, T value);
    void setStep(OnboardingStep step);
    void setSelection(std::optional<EngineChoice> choice);
    void resetTrial();
    void changeLaunchAtLogin(bool enabled);
    /// The stored path of the agent goes into the field when the agent becomes the choice.
    void adoptStoredPath(const std::optional<EngineChoice>& choice);
    std::optional<std::string> probePath(CLIVendor agent) const;
    std::vector<EngineOption> provisionalOptions() const;
    /// With nothing picked: the local model when it is ready, else the first agent signed in.
    void pickAReadyEngine();

    std::shared_ptr<RewriteSession> session_;
    SettingsStore& settings_;
    std::vector<LanguageCode> systemLanguages_;
    OnDeviceLanguages onDeviceLanguages_;
    LocalModelCheck localModelCheck_;
    ProbeCLI probeCLI_;
    WriteKey writeKey_;
    ToneList tones_;
    LaunchAtLogin launchAtLogin_;
    std::function<void()> onFinished_;

    OnboardingStep step_ = OnboardingStep::access;
    bool accessGranted_ = false;
    std::vector<EngineOption> options_;
    std::optional<EngineChoice> selection_;
    std::vector<LanguageCode> unsupportedByApple_;
    bool skippedTheEngine_ = false;
    CheckState check_;
    bool sawRewrite_ = false;
    bool skippedTheCheck_ = false;
    std::string keyDraft_;
    std::string pathDraft_;
    bool hasOfferedLaunchAtLogin_ = false;
    std::optional<std::string> launchError_;
    std::optional<std::string> keyError_;
    bool savingKey_ = false;

    // Newest wins: a trial applies only while it is the newest (select, back and runCheck
    // start a new generation) and the check step shows; a refresh only while it is the newest.
    std::uint64_t trialGeneration_ = 0;
    std::uint64_t refreshGeneration_ = 0;
};

}  // namespace tone
