/*
 * Holds the state of the onboarding steps and carries out what the user does on them, without
 * touching widgets. State that views watch is changed through assign(), which emits changed();
 * views then read it back, along with derived answers such as canAdvance(). refresh(), advance()
 * and runCheck() are coroutines that wait for probes, the keyring and a rewrite. The user can act
 * during those waits, so generation counters and fresh looks at the step and selection decide
 * whether a late answer still counts. The model must be owned by the shared_ptr from create(),
 * because the coroutines call shared_from_this().
 */
#include "ToneUI/onboarding/OnboardingModel.h"

#include "ToneCore/Text.h"
#include "ToneEngine/RewriteEngine.h"
#include "ToneStorage/SettingsStore.h"
#include "ToneUI/lion/MainThread.h"
#include "ToneUI/lion/RewriteSession.h"
#include "ToneUI/onboarding/WorkerCall.h"

#include <algorithm>

namespace tone {

bool CheckState::operator==(const CheckState& other) const {
    // Only the field that goes with the kind is compared, so a text left over in an idle or
    // running state does not make two states differ. assign() relies on this to decide whether to
    // emit changed(), and CheckStep to decide whether to rebuild.
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::done:
            return text == other.text;
        case Kind::failed:
            return error == other.error;
        case Kind::idle:
        case Kind::running:
            return true;
    }
    return false;
}

namespace {

OnboardingStep nextStep(OnboardingStep step) {
    const auto at = std::find(allOnboardingSteps.begin(), allOnboardingSteps.end(), step);
    return at + 1 == allOnboardingSteps.end() ? step : *(at + 1);
}

OnboardingStep previousStep(OnboardingStep step) {
    const auto at = std::find(allOnboardingSteps.begin(), allOnboardingSteps.end(), step);
    return at == allOnboardingSteps.begin() ? step : *(at - 1);
}

// GCC 12 destroys a lambda made inside a co_await expression twice: each worker's work is made
// in a statement of its own, then awaited.
QCoro::Task<CLISignInStatus> probeOnWorkerThread(AgentProbe probe, CLIVendor vendor,
                                                 std::optional<std::string> path,
                                                 std::stop_token stop) {
    // The work owns copies of the probe and the path, because it runs on another thread and must
    // not depend on the caller's arguments. Stopping early is left to the probe, which gets the
    // token.
    std::function<CLISignInStatus()> work = [probe = std::move(probe), vendor,
                                             path = std::move(path),
                                             stop] { return probe(vendor, path, stop); };
    CLISignInStatus status = co_await onWorkerThread<CLISignInStatus>(std::move(work));
    co_return status;
}

QCoro::Task<Result<Ok, APIKeyStoreError>> saveOnWorkerThread(APIKeyStoring* store, std::string key,
                                                             CloudVendor vendor) {
    // Only the store's address is captured, so the store must outlive the write.
    std::function<Result<Ok, APIKeyStoreError>()> work = [store, key = std::move(key), vendor] {
        return store->saveInteractive(key, CredentialSlot::vendorKey(vendor));
    };
    Result<Ok, APIKeyStoreError> saved =
        co_await onWorkerThread<Result<Ok, APIKeyStoreError>>(std::move(work));
    co_return saved;
}

}  // namespace

std::shared_ptr<OnboardingModel> OnboardingModel::create(
    std::shared_ptr<RewriteSession> session, SettingsStore& settings,
    std::vector<LanguageCode> systemLanguages, OnDeviceLanguages onDeviceLanguages,
    LocalModelCheck localModelCheck, const std::function<bool()>& isAccessGranted,
    ProbeCLI probeCLI, WriteKey writeKey, ToneList tones, LaunchAtLogin launchAtLogin,
    std::function<void()> onFinished) {
    // The order must match the fields of Services. settings is held by address and must outlive
    // the model. Access is asked for once here, and a missing callback counts as not granted;
    // later changes come in through setAccessGranted().
    Services services{std::move(session),         &settings,
                      std::move(systemLanguages), std::move(onDeviceLanguages),
                      std::move(localModelCheck), isAccessGranted && isAccessGranted(),
                      std::move(probeCLI),        std::move(writeKey),
                      std::move(tones),           std::move(launchAtLogin),
                      std::move(onFinished)};
    // Released through the event loop: the last holder may be a call running on the model.
    return std::shared_ptr<OnboardingModel>(new OnboardingModel(std::move(services)),
                                            [](OnboardingModel* model) { model->deleteLater(); });
}

OnboardingModel::ProbeCLI OnboardingModel::probeOnWorker(AgentProbe probe) {
    // The returned function is not itself a coroutine: it passes the probe by value to one, whose
    // frame keeps its own copy. A probe under way therefore does not depend on the function
    // object, which can be called again for the next agent.
    return [probe = std::move(probe)](CLIVendor vendor, std::optional<std::string> path,
                                      std::stop_token stop) {
        return probeOnWorkerThread(probe, vendor, std::move(path), std::move(stop));
    };
}

OnboardingModel::WriteKey OnboardingModel::interactiveKeyWriter(APIKeyStoring& store) {
    return [store = &store](std::string key, CloudVendor vendor) {
        return saveOnWorkerThread(store, std::move(key), vendor);
    };
}

OnboardingModel::OnboardingModel(Services services)
    : session_(std::move(services.session)),
      settings_(*services.settings),
      systemLanguages_(std::move(services.systemLanguages)),
      onDeviceLanguages_(std::move(services.onDeviceLanguages)),
      localModelCheck_(std::move(services.localModelCheck)),
      probeCLI_(std::move(services.probeCLI)),
      writeKey_(std::move(services.writeKey)),
      tones_(std::move(services.tones)),
      launchAtLogin_(std::move(services.launchAtLogin)),
      onFinished_(std::move(services.onFinished)),
      accessGranted_(services.accessGranted) {}

template <class T>
void OnboardingModel::assign(T& field, T value) {
    // Equal values are dropped without a signal, so a view that writes back what it was shown does
    // not loop. changed() follows each assignment, so a method that sets several fields lets
    // listeners see the states in between. T is deduced from both arguments, hence the explicit
    // std::optional at the call sites.
    TONE_ASSERT_MAIN_THREAD();
    if (field == value) return;
    field = std::move(value);
    Q_EMIT changed();
}

void OnboardingModel::setStep(OnboardingStep step) {
    assign(step_, step);
}

void OnboardingModel::setSelection(std::optional<EngineChoice> choice) {
    assign(selection_, std::move(choice));
}

void OnboardingModel::resetTrial() {
    // The counter goes up first, so a rewrite still under way finds its number outdated in
    // runCheck() and drops its result instead of overwriting the idle state.
    ++trialGeneration_;
    assign(check_, CheckState::idle());
    assign(skippedTheCheck_, false);
}

// ---- derived values

std::optional<CLISignInStatus> OnboardingModel::selectedCLIStatus() const {
    // The status is kept in the option row, not in the selection, so it is looked up by agent. The
    // result is empty for other kinds of engine and while the agent's row has no probe result yet.
    if (!selection_ || selection_->kind != EngineChoice::Kind::localSubscription)
        return std::nullopt;
    for (const EngineOption& option : options_)
        if (option.kind == EngineOption::Kind::localSubscription &&
            option.agent == selection_->agent)
            return option.status;
    return std::nullopt;
}

bool OnboardingModel::canAdvance() const {
    switch (step_) {
        case OnboardingStep::access:
            return accessGranted_;
        case OnboardingStep::engine:
            // A save in progress blocks advance(), which keeps a second press from writing the key
            // twice.
            if (!selection_ || savingKey_) return false;
            switch (selection_->kind) {
                case EngineChoice::Kind::apple:
                    return true;
                case EngineChoice::Kind::ownKey:
                    return !text::trimmed(keyDraft_).empty();
                case EngineChoice::Kind::localSubscription: {
                    const auto status = selectedCLIStatus();
                    if (!status) return false;
                    using K = CLISignInStatus::Kind;
                    // An agent that was found and answers is enough, even signed out. notFound,
                    // broken and a status not yet known hold the user here, with skipEngine() as
                    // the other way on.
                    return status->kind == K::signedIn || status->kind == K::signedOut ||
                           status->kind == K::signedInWithAPIKey;
                }
            }
            return false;
        case OnboardingStep::check:
            // With no tones there is nothing to try a rewrite with, so the step must not hold the
            // user.
            if (!checkTone()) return true;
            return skippedTheCheck_ || check_.kind == CheckState::Kind::done;
        case OnboardingStep::gesture:
            return false;
    }
    return false;
}

std::optional<Tone> OnboardingModel::checkTone() const {
    // The list is fetched on each call, so the answer can change between calls. The tone with the
    // id "softer" is preferred wherever it stands; failing that, the first one is used.
    const std::vector<Tone> list = tones_ ? tones_() : std::vector<Tone>{};
    for (const Tone& tone : list)
        if (tone.id.rawValue == "softer") return tone;
    if (list.empty()) return std::nullopt;
    return list.front();
}

std::string OnboardingModel::checkPhrase() const {
    return CheckPhrase::phrase(systemLanguages_);
}

bool OnboardingModel::canStartCheck() const {
    return checkTone().has_value() && check_.kind == CheckState::Kind::idle;
}

CloudVendor OnboardingModel::ownKeyVendor() const {
    if (selection_ && selection_->kind == EngineChoice::Kind::ownKey) return selection_->vendor;
    return settings_.cloudVendor();
}

bool OnboardingModel::isComplete() const {
    return step_ == OnboardingStep::gesture && sawRewrite_;
}

std::optional<LanguageCode> OnboardingModel::unsupportedLanguageNote() const {
    if (skippedTheEngine_ && selection_ == EngineChoice::apple() && !unsupportedByApple_.empty())
        return unsupportedByApple_.front();
    return std::nullopt;
}

bool OnboardingModel::isLaunchAtLoginEnabled() const {
    return launchAtLogin_.isEnabled && launchAtLogin_.isEnabled();
}

// ---- operations

QCoro::Task<> OnboardingModel::advance() {
    if (!canAdvance()) co_return;
    // Keeps the model alive until the coroutine ends, even if the last outside holder lets go
    // during the wait.
    const auto self = shared_from_this();
    if (step_ == OnboardingStep::engine && selection_->kind == EngineChoice::Kind::ownKey) {
        // Copied before the wait, so the answer is judged against the vendor the key was saved for
        // and not against a later selection.
        const CloudVendor vendor = selection_->vendor;
        assign(keyError_, std::optional<std::string>{});
        assign(savingKey_, true);
        const Result<Ok, APIKeyStoreError> saved =
            co_await writeKey_(text::trimmed(keyDraft_), vendor);
        assign(savingKey_, false);
        if (!saved) {
            // Only the engine step shows the refusal; the typed key stays in the field.
            if (step_ == OnboardingStep::engine)
                assign(keyError_,
                       std::optional(OnboardingCopy::keySaveFailed(saved.error().description())));
            co_return;
        }
        // The user went elsewhere while the keyring answered: the key is stored, the step stays.
        if (step_ != OnboardingStep::engine || selection_ != EngineChoice::ownKey(vendor))
            co_return;
    }
    setStep(nextStep(step_));
}

void OnboardingModel::back() {
    if (step_ == OnboardingStep::access) return;
    if (step_ == OnboardingStep::check)
        resetTrial();
    else
        ++trialGeneration_;
    setStep(previousStep(step_));
}

void OnboardingModel::skipEngine() {
    assign(skippedTheEngine_, true);
    // An engine already chosen is kept. Without one the local model becomes the choice, in
    // settings as well as here, and unsupportedLanguageNote() can then name a language it does not
    // handle.
    if (!selection_) {
        settings_.setPrimarySource(ModelSource::onDevice);
        ++trialGeneration_;
        setSelection(EngineChoice::apple());
    }
    setStep(OnboardingStep::gesture);
}

void OnboardingModel::skipCheck() {
    assign(skippedTheCheck_, true);
}

QCoro::Task<> OnboardingModel::runCheck() {
    const auto self = shared_from_this();
    // Suppose this run takes 5 and a change of engine raises the counter to 6: the answer then
    // finds 5 != 6 and leaves check_ as the change set it.
    const std::uint64_t generation = ++trialGeneration_;
    assign(check_, CheckState::running());
    const std::optional<Tone> tone = checkTone();
    if (!tone) {
        assign(check_, CheckState::idle());
        co_return;
    }
    TransformRequest request;
    request.text = checkPhrase();
    request.tone = *tone;
    const RewriteResult result = co_await session_->rewrite(std::move(request));
    // A newer trial, another engine or Back made this one moot.
    if (generation != trialGeneration_) co_return;
    // The user can skip the check and move on while the rewrite runs, and advance() does not raise
    // the counter. The result is then discarded and the state set to idle, so a new run can be
    // started on coming back.
    if (step_ != OnboardingStep::check) {
        assign(check_, CheckState::idle());
        co_return;
    }
    if (result)
        assign(check_, CheckState::done(result.value().text));
    else if (result.error().kind == TransformError::Kind::cancelled)
        assign(check_, CheckState::idle());
    else
        assign(check_, CheckState::failed(result.error()));
}

std::optional<std::string> OnboardingModel::probePath(CLIVendor agent) const {
    // The selected agent is probed with what stands in the path field, even if settings still hold
    // another path; a blank field means that no path is passed.
    if (selection_ == EngineChoice::localSubscription(agent)) {
        std::string path = text::trimmed(pathDraft_);
        if (path.empty()) return std::nullopt;
        return path;
    }
    // Another agent runs from its stored path when it has one, as the engine will run it.
    std::optional<std::string> stored = settings_.cliPaths()[agent];
    if (stored && text::trimmed(*stored).empty()) return std::nullopt;
    return stored;
}

std::vector<EngineOption> OnboardingModel::provisionalOptions() const {
    // Known answers are carried over from the current rows, so a second refresh shows them until
    // new ones arrive. The order built here, local model, agents, own key, is also the order in
    // which pickAReadyEngine() searches.
    std::optional<LocalModelState> local;
    for (const EngineOption& option : options_)
        if (option.kind == EngineOption::Kind::apple) local = option.local;
    std::vector<EngineOption> list{EngineOption::apple(unsupportedByApple_, local)};
    for (CLIVendor agent : allCLIVendors) {
        std::optional<CLISignInStatus> known;
        for (const EngineOption& option : options_)
            if (option.kind == EngineOption::Kind::localSubscription && option.agent == agent)
                known = option.status;
        list.push_back(EngineOption::localSubscription(agent, known));
    }
    list.push_back(EngineOption::ownKey(ownKeyVendor()));
    return list;
}

void OnboardingModel::adoptStoredPath(const std::optional<EngineChoice>& choice) {
    if (!choice || choice->kind != EngineChoice::Kind::localSubscription) return;
    // Replaces the draft with this agent's stored path, so that a path typed for one agent is not
    // taken for the next.
    assign(pathDraft_, settings_.cliPaths()[choice->agent].value_or(std::string{}));
}

QCoro::Task<> OnboardingModel::refresh(std::stop_token stop) {
    const auto self = shared_from_this();
    const std::uint64_t generation = ++refreshGeneration_;
    // Asked after each wait and before the answer is written: a newer refresh() or a stop request
    // ends this one.
    const auto current = [this, generation, &stop] {
        return generation == refreshGeneration_ && !stop.stop_requested();
    };

    SupportedLanguages supported;
    if (onDeviceLanguages_) supported = co_await onDeviceLanguages_();
    if (!current()) co_return;
    std::vector<std::string> codes;
    for (const LanguageCode& language : systemLanguages_) codes.push_back(language.rawValue());
    std::vector<LanguageCode> unsupported;
    for (const std::string& code : LanguageGate::unsupported(codes, supported))
        unsupported.emplace_back(code);
    assign(unsupportedByApple_, unsupported);

    // Settings are read only while nothing is selected, so a choice made on screen is not
    // replaced. The stored path must reach the draft before the comparison below, or an empty
    // draft would erase it from settings.
    if (!selection_) {
        const std::optional<EngineChoice> stored = EngineChoice::fromSettings(settings_);
        setSelection(stored);
        adoptStoredPath(stored);
    }
    // The path typed for the chosen agent becomes its path setting, as the settings window's.
    if (selection_ && selection_->kind == EngineChoice::Kind::localSubscription) {
        const std::string typed = text::trimmed(pathDraft_);
        const std::optional<std::string> wanted =
            typed.empty() ? std::nullopt : std::optional<std::string>(typed);
        CLIPaths paths = settings_.cliPaths();
        if (paths[selection_->agent] != wanted) {
            paths.set(selection_->agent, wanted);
            settings_.setCLIPaths(std::move(paths));
        }
    }

    // The rows show at once; what was not asked yet reads as being checked.
    assign(options_, provisionalOptions());
    if (localModelCheck_) {
        const LocalModelState local = co_await localModelCheck_();
        if (!current()) co_return;
        // Copied from options_ after the wait, not before it, so that a change made meanwhile,
        // such as another key vendor, is kept.
        std::vector<EngineOption> list = options_;
        for (EngineOption& option : list)
            if (option.kind == EngineOption::Kind::apple) option.local = local;
        assign(options_, std::move(list));
    }
    for (CLIVendor agent : allCLIVendors) {
        const CLISignInStatus status = co_await probeCLI_(agent, probePath(agent), stop);
        if (!current()) co_return;
        std::vector<EngineOption> list = options_;
        for (EngineOption& option : list)
            if (option.kind == EngineOption::Kind::localSubscription && option.agent == agent)
                option.status = status;
        assign(options_, std::move(list));
    }

    pickAReadyEngine();
}

void OnboardingModel::pickAReadyEngine() {
    if (selection_ || !unsupportedByApple_.empty()) return;
    // A local model that does not answer is not offered as the choice: an agent that is
    // signed in is, and with neither the user picks.
    for (const EngineOption& option : options_) {
        if (!option.isReady()) continue;
        select(option);
        return;
    }
}

void OnboardingModel::select(const EngineOption& option) {
    // Taken by value first: option may refer to an element of options_, and listeners of changed()
    // run before this method ends. option is not read after this line.
    const std::optional<EngineChoice> choice = option.choice();
    if (!choice || selection_ == choice) return;
    setSelection(choice);
    choice->apply(settings_);
    adoptStoredPath(choice);
    // A result from the former engine says nothing about the new one.
    resetTrial();
}

void OnboardingModel::setOwnKeyVendor(CloudVendor vendor) {
    if (vendor == ownKeyVendor()) return;
    settings_.setCloudVendor(vendor);
    assign(keyDraft_, std::string{});
    assign(keyError_, std::optional<std::string>{});
    // A new vendor counts as a new choice, so select() applies it and resets the trial. With
    // another kind of engine selected, that one stays chosen and just the key row is replaced.
    if (selection_ && selection_->kind == EngineChoice::Kind::ownKey)
        select(EngineOption::ownKey(vendor));
    std::vector<EngineOption> list = options_;
    for (EngineOption& option : list)
        if (option.kind == EngineOption::Kind::ownKey) option = EngineOption::ownKey(vendor);
    assign(options_, std::move(list));
}

void OnboardingModel::setKeyDraft(std::string text) {
    // Leaving early keeps the save error on screen until the text really changes.
    if (text == keyDraft_) return;
    assign(keyError_, std::optional<std::string>{});
    assign(keyDraft_, std::move(text));
}

void OnboardingModel::setPathDraft(std::string text) {
    assign(pathDraft_, std::move(text));
}

void OnboardingModel::offerLaunchAtLogin() {
    if (hasOfferedLaunchAtLogin_) return;
    // Marked before the system is asked, so the offer is made once per model whether or not it
    // succeeds.
    assign(hasOfferedLaunchAtLogin_, true);
    if (isLaunchAtLoginEnabled() || !launchAtLogin_.setEnabled) return;
    changeLaunchAtLogin(true);
}

void OnboardingModel::changeLaunchAtLogin(bool enabled) {
    std::optional<std::string> message = launchAtLogin_.setEnabled(enabled);
    if (message == launchError_)
        Q_EMIT changed();  // the system's state changed even when the message did not
    else
        assign(launchError_, std::move(message));
}

void OnboardingModel::setLaunchAtLogin(bool enabled) {
    if (!launchAtLogin_.setEnabled) return;
    changeLaunchAtLogin(enabled);
}

void OnboardingModel::noteRewriteSeen() {
    // The rewrite is remembered on whatever step it happens, but onFinished_ runs only if the
    // gesture step is current at this call. It runs again for a further rewrite noted there.
    assign(sawRewrite_, true);
    if (isComplete() && onFinished_) onFinished_();
}

void OnboardingModel::setAccessGranted(bool granted) {
    assign(accessGranted_, granted);
    // Losing access sends the user back to the access step from any later one. Gaining it does not
    // move the step; that takes advance().
    if (!granted && step_ != OnboardingStep::access) setStep(OnboardingStep::access);
}

void OnboardingModel::markIntroductionSeen() {
    settings_.setHasSeenIntroduction(true);
}

}  // namespace tone
