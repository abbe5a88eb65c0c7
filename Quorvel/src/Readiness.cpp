/*
 * Works out whether the chosen engine can be used and signals when that answer may have changed.
 * evaluateReadiness is a pure function of the facts it gets. KeyStateCache supplies key states by
 * reading on a detached thread and bringing the result back to the main thread, and
 * KeyWriteReportingStore can trigger such a read through writeObserver. ReadinessWatch follows the
 * settings and reruns the agents' probe. Both QObjects guard late answers with a weak pointer to
 * self_, and both fold requests made during a running job into one more run.
 */
#include "Readiness.h"

#include "ToneCore/MainThread.h"
#include "ToneStorage/SettingsStore.h"

#include <thread>

namespace tone {

std::optional<CloudVendor> cloudVendorOfSource(ModelSource source) {
    if (source == ModelSource::anthropic) return CloudVendor::anthropic;
    if (source == ModelSource::openAI) return CloudVendor::openAI;
    return std::nullopt;
}

std::optional<CLIVendor> agentOfSource(ModelSource source) {
    if (source == ModelSource::claudeCode) return CLIVendor::claudeCode;
    if (source == ModelSource::codex) return CLIVendor::codex;
    return std::nullopt;
}

ProviderReadiness evaluateReadiness(const ReadinessFacts& facts) {
    if (!facts.accessibilityGranted) return ProviderReadiness::needsAccessibility();
    // A cloud source with no key state stops here, so "not read yet" is never shown as "no key".
    // The absent default below therefore only reaches sources that have no cloud vendor.
    if (cloudVendorOfSource(facts.source) && !facts.keyState) return ProviderReadiness::checking();
    return ProviderReadiness::evaluate(facts.source, facts.accessibilityGranted,
                                       facts.keyState.value_or(ProviderReadiness::KeyState::absent),
                                       facts.cliStatus);
}

KeyStateCache::KeyStateCache(std::shared_ptr<APIKeyStoring> keys, QObject* parent)
    : QObject(parent), keys_(std::move(keys)), self_(std::make_shared<KeyStateCache*>(this)) {}

KeyStateCache::~KeyStateCache() = default;

std::optional<ProviderReadiness::KeyState> KeyStateCache::state(CloudVendor vendor) const {
    const auto found = states_.find(vendor);
    if (found == states_.end()) return std::nullopt;
    return found->second;
}

void KeyStateCache::setState(CloudVendor vendor, ProviderReadiness::KeyState state) {
    // An unread vendor compares as none, which differs from every state, so the first read signals
    // even when it finds the key absent.
    const bool differs = this->state(vendor) != state;
    states_[vendor] = state;
    if (differs) Q_EMIT changed();
}

void KeyStateCache::refresh(CloudVendor vendor) {
    // Three calls before the first answer give two reads, not three: the second and third only set
    // the same flag.
    if (reading_[vendor]) {
        readAgain_[vendor] = true;
        return;
    }
    reading_[vendor] = true;
    readAgain_[vendor] = false;
    std::weak_ptr<KeyStateCache*> alive = self_;
    // The thread holds its own reference to the key store, so the store outlives a cache destroyed
    // during the read. The cache itself is touched only on the main thread.
    std::thread([alive, keys = keys_, vendor] {
        const auto state = keys->keyState(vendor);
        runOnMainThread([alive, vendor, state] {
            auto self = alive.lock();
            if (!self) return;
            KeyStateCache& cache = **self;
            // Cleared before the refresh below, which would otherwise see a read in progress and
            // merely set readAgain_ again.
            cache.reading_[vendor] = false;
            cache.setState(vendor, state);
            if (cache.readAgain_[vendor]) cache.refresh(vendor);
        });
    }).detach();
}

std::function<void(CloudVendor)> KeyStateCache::writeObserver() {
    std::weak_ptr<KeyStateCache*> alive = self_;
    return [alive](CloudVendor vendor) {
        runOnMainThread([alive, vendor] {
            if (auto self = alive.lock()) (*self)->refresh(vendor);
        });
    };
}

KeyWriteReportingStore::KeyWriteReportingStore(std::shared_ptr<APIKeyStoring> store,
                                               std::function<void(CloudVendor)> written)
    : store_(std::move(store)), written_(std::move(written)) {}

APIKeyRead KeyWriteReportingStore::read(const CredentialSlot& slot) const {
    return store_->read(slot);
}

Result<Ok, APIKeyStoreError> KeyWriteReportingStore::save(std::string_view key,
                                                          const CredentialSlot& slot) {
    // The report must follow the write, or the read it starts could fetch the old key. It is sent
    // whatever the result.
    auto saved = store_->save(key, slot);
    written_(slot.vendor);
    return saved;
}

Result<Ok, APIKeyStoreError> KeyWriteReportingStore::saveInteractive(std::string_view key,
                                                                     const CredentialSlot& slot) {
    auto saved = store_->saveInteractive(key, slot);
    written_(slot.vendor);
    return saved;
}

Result<Ok, APIKeyStoreError> KeyWriteReportingStore::remove(const CredentialSlot& slot) {
    auto removed = store_->remove(slot);
    written_(slot.vendor);
    return removed;
}

ReadinessWatch::ReadinessWatch(SettingsStore& settings, CLIStatusCache& agents,
                               ProbeAgents probeAgents, QObject* parent)
    : QObject(parent),
      settings_(settings),
      agents_(agents),
      probe_(std::move(probeAgents)),
      paths_(settings.cliPaths()),
      self_(std::make_shared<ReadinessWatch*>(this)) {
    for (auto signal : {&SettingsStore::primarySourceChanged, &SettingsStore::fallbackSourceChanged,
                        &SettingsStore::cliPathsChanged})
        connect(&settings_, signal, this, &ReadinessWatch::inputsChanged);
}

ReadinessWatch::~ReadinessWatch() {
    *self_ = nullptr;
}

void ReadinessWatch::inputsChanged() {
    const CLIPaths paths = settings_.cliPaths();
    // Only an agent whose path differs loses its cached state; the others keep theirs until the
    // probe answers.
    for (CLIVendor agent : allCLIVendors)
        if (paths[agent] != paths_[agent]) agents_.byVendor.erase(agent);
    paths_ = paths;
    // What is known now shows at once (another engine's cached state, or `checking`).
    Q_EMIT changed();
    if (!settings_.cliVendorsInUse().empty()) probeAgents();
}

QCoro::Task<> ReadinessWatch::probeAgents() {
    if (probing_) {
        probeAgain_ = true;
        co_return;
    }
    std::weak_ptr<ReadinessWatch*> alive = self_;
    probing_ = true;
    do {
        // Reset before the probe starts, so that a change arriving while it runs is kept and
        // causes another round.
        probeAgain_ = false;
        co_await probe_();
        // The watch may have been destroyed during the wait, so no member may be touched before
        // this check.
        auto self = alive.lock();
        if (!self || !*self) co_return;
        Q_EMIT changed();
    } while (probeAgain_);
    probing_ = false;
}

}  // namespace tone
