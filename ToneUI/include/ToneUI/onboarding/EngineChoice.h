#pragma once
// What the first-run window's engine step offers (EngineOption, one row with what is known about
// it) and what the user picked (EngineChoice), with the mapping to the stored engine setting.

#include "ToneCore/CLIVendor.h"
#include "ToneCore/ModelSource.h"
#include "ToneCore/Tone.h"
#include "ToneEngine/CLIProbe.h"
#include "ToneEngine/RewriteProvider.h"

#include <optional>
#include <string>
#include <vector>

namespace tone {

class SettingsStore;

struct EngineChoice {
    enum class Kind { localSubscription, ownKey, apple };

    Kind kind = Kind::apple;
    CLIVendor agent = CLIVendor::claudeCode;      // localSubscription only
    CloudVendor vendor = CloudVendor::anthropic;  // ownKey only

    static EngineChoice localSubscription(CLIVendor agent) {
        return {Kind::localSubscription, agent, {}};
    }
    static EngineChoice ownKey(CloudVendor vendor) { return {Kind::ownKey, {}, vendor}; }
    static EngineChoice apple() { return {}; }

    /// The engine setting the choice stands for.
    ModelSource source() const;
    /// Sets the store's primary engine to `source()`.
    void apply(SettingsStore& settings) const;
    /// The choice the stored primary engine stands for; the on-device engine gives none, so a
    /// first run on the default setting starts with nothing picked.
    static std::optional<EngineChoice> fromSource(ModelSource source);
    static std::optional<EngineChoice> fromSettings(const SettingsStore& settings);

    /// Same case and, for the two cases with one, the same vendor.
    bool operator==(const EngineChoice& other) const;
};

/// What the local model runtime answered when the engine step asked it, and at which address.
struct LocalModelState {
    ProviderAvailability availability;
    std::string address;

    bool operator==(const LocalModelState&) const = default;
};

struct EngineOption {
    enum class Kind { apple, localSubscription, ownKey };

    Kind kind = Kind::apple;
    /// apple: the user's languages the on-device model cannot handle, in the user's order.
    std::vector<LanguageCode> unsupported;
    /// apple: the runtime's answer; none while it is still being asked.
    std::optional<LocalModelState> local;
    CLIVendor agent = CLIVendor::claudeCode;
    /// localSubscription: the probe's answer; none while the agent is still being checked.
    std::optional<CLISignInStatus> status;
    CloudVendor vendor = CloudVendor::anthropic;

    static EngineOption apple(std::vector<LanguageCode> unsupported,
                              std::optional<LocalModelState> local = std::nullopt) {
        EngineOption option;
        option.unsupported = std::move(unsupported);
        option.local = std::move(local);
        return option;
    }
    static EngineOption localSubscription(CLIVendor agent, std::optional<CLISignInStatus> status) {
        EngineOption option;
        option.kind = Kind::localSubscription;
        option.agent = agent;
        option.status = std::move(status);
        return option;
    }
    static EngineOption ownKey(CloudVendor vendor) {
        EngineOption option;
        option.kind = Kind::ownKey;
        option.vendor = vendor;
        return option;
    }

    /// "apple", "cli.<agent raw value>", "key.<vendor raw value>"; stable across status changes.
    std::string id() const;
    /// What picking the row chooses; none for an agent that is found but broken.
    std::optional<EngineChoice> choice() const;
    /// False only for an agent row whose status is broken.
    bool isSelectable() const;
    /// Whether the row's engine can rewrite now, as far as the step knows: the local model
    /// answering with a model installed, an agent signed in to its subscription.
    bool isReady() const;
    std::string title() const;
    std::string detail() const;

    /// Same case and equal payloads of that case.
    bool operator==(const EngineOption& other) const;
};

}  // namespace tone
