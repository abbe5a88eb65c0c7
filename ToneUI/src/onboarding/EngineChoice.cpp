/*
 * Connects the engine picked during onboarding with the model source kept in the settings.
 * EngineChoice is the plain decision: it converts to a source, is saved through apply and is read
 * back through fromSettings. EngineOption is an entry offered to the user; it combines a kind with
 * the results of availability checks and derives its texts, its readiness and the choice it stands
 * for. In both types, kind decides which of the other fields count.
 */
#include "ToneUI/onboarding/EngineChoice.h"

#include "ToneStorage/SettingsStore.h"
#include "ToneUI/onboarding/OnboardingCopy.h"

namespace tone {

// Only the field that belongs to the kind is read: agent for a local subscription, vendor for an
// own key.
ModelSource EngineChoice::source() const {
    switch (kind) {
        case Kind::localSubscription:
            return modelSource(agent);
        case Kind::ownKey:
            return modelSource(vendor);
        case Kind::apple:
            return ModelSource::onDevice;
    }
    return ModelSource::onDevice;
}

void EngineChoice::apply(SettingsStore& settings) const {
    settings.setPrimarySource(source());
}

std::optional<EngineChoice> EngineChoice::fromSource(ModelSource source) {
    switch (source) {
        // The way back is not symmetric: the apple choice is saved as onDevice, but reading
        // onDevice gives no choice. Callers cannot tell the two situations apart from this result.
        case ModelSource::onDevice:
            return std::nullopt;
        case ModelSource::anthropic:
            return ownKey(CloudVendor::anthropic);
        case ModelSource::openAI:
            return ownKey(CloudVendor::openAI);
        case ModelSource::claudeCode:
            return localSubscription(CLIVendor::claudeCode);
        case ModelSource::codex:
            return localSubscription(CLIVendor::codex);
    }
    return std::nullopt;
}

std::optional<EngineChoice> EngineChoice::fromSettings(const SettingsStore& settings) {
    return fromSource(settings.primarySource());
}

// Fields that the kind does not use are ignored, so leftover values in them cannot make two equal
// choices differ.
bool EngineChoice::operator==(const EngineChoice& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::localSubscription:
            return agent == other.agent;
        case Kind::ownKey:
            return vendor == other.vendor;
        case Kind::apple:
            return true;
    }
    return false;
}

// The prefix keeps the two families apart even where raw values coincide: "x" would give "cli.x"
// for an agent and "key.x" for a vendor.
std::string EngineOption::id() const {
    switch (kind) {
        case Kind::apple:
            return "apple";
        case Kind::localSubscription:
            return "cli." + std::string(rawValue(agent));
        case Kind::ownKey:
            return "key." + std::string(rawValue(vendor));
    }
    return {};
}

std::optional<EngineChoice> EngineOption::choice() const {
    switch (kind) {
        case Kind::apple:
            return EngineChoice::apple();
        case Kind::localSubscription:
            // Only a broken tool withholds the choice. One that is not signed in, or not checked
            // yet, can still be chosen.
            if (!isSelectable()) return std::nullopt;
            return EngineChoice::localSubscription(agent);
        case Kind::ownKey:
            return EngineChoice::ownKey(vendor);
    }
    return std::nullopt;
}

// A missing status counts as selectable, so an option is not blocked while its check is pending.
bool EngineOption::isSelectable() const {
    return !(kind == Kind::localSubscription && status &&
             status->kind == CLISignInStatus::Kind::broken);
}

// Stricter than isSelectable: a missing check result means not ready, and a subscription must be
// signed in. An own key is never reported as ready here.
bool EngineOption::isReady() const {
    switch (kind) {
        case Kind::apple:
            return local && local->availability.isAvailable();
        case Kind::localSubscription:
            return status && status->kind == CLISignInStatus::Kind::signedIn;
        case Kind::ownKey:
            return false;
    }
    return false;
}

std::string EngineOption::title() const {
    switch (kind) {
        case Kind::apple:
            return std::string(OnboardingCopy::appleOptionTitle);
        case Kind::localSubscription:
            return OnboardingCopy::cliOptionTitle(agent);
        case Kind::ownKey:
            return OnboardingCopy::ownKeyOptionTitle(vendor);
    }
    return {};
}

std::string EngineOption::detail() const {
    switch (kind) {
        case Kind::apple:
            if (!local) return std::string(OnboardingCopy::checking);
            // The reason is dereferenced without a test, which relies on every unavailable model
            // carrying one. The check for a missing result has to come first, since local is empty
            // until then.
            if (!local->availability.isAvailable())
                return OnboardingCopy::localModelUnavailable(*local->availability.unavailableReason,
                                                             local->address);
            return OnboardingCopy::appleOptionDetail(unsupported);
        case Kind::localSubscription:
            return status ? OnboardingCopy::cliStatus(*status)
                          : std::string(OnboardingCopy::checking);
        case Kind::ownKey:
            return OnboardingCopy::ownKeyDetail(vendor);
    }
    return {};
}

// Check results take part in the comparison, so an option whose status has changed is unequal to
// its earlier self although its id is the same.
bool EngineOption::operator==(const EngineOption& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::apple:
            return unsupported == other.unsupported && local == other.local;
        case Kind::localSubscription:
            return agent == other.agent && status == other.status;
        case Kind::ownKey:
            return vendor == other.vendor;
    }
    return false;
}

}  // namespace tone
