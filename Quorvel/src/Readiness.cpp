#include "Readiness.h"

#include "ToneCore/MainThread.h"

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
    const bool differs = this->state(vendor) != state;
    states_[vendor] = state;
    if (differs) Q_EMIT changed();
}

void KeyStateCache::refresh(CloudVendor vendor) {
    if (reading_[vendor]) return;
    reading_[vendor] = true;
    std::weak_ptr<KeyStateCache*> alive = self_;
    std::thread([alive, keys = keys_, vendor] {
        const auto state = keys->keyState(vendor);
        runOnMainThread([alive, vendor, state] {
            if (auto self = alive.lock()) {
                (*self)->reading_[vendor] = false;
                (*self)->setState(vendor, state);
            }
        });
    }).detach();
}

}  // namespace tone
