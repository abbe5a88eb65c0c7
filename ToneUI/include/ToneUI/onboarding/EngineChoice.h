#pragma once
// What the first-run window's engine step offers (EngineOption, one row with what is known about
// it) and what the user picked (EngineChoice), with the mapping to the stored engine setting.

#include "ToneCore/CLIVendor.h"
#include "ToneCore/ModelSource.h"
#include "ToneCore/Tone.h"
#include "ToneEngine/CLIProbe.h"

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

struct EngineOption {
    enum class Kind { apple, localSubscription, ownKey };

    Kind kind = Kind::apple;
    /// apple: the user's languages the on-device model cannot handle, in the user's order.
    std::vector<LanguageCode> unsupported;
    CLIVendor agent = CLIVendor::claudeCode;
    /// localSubscription: the probe's answer; none while the agent is still being checked.
    std::optional<CLISignInStatus> status;
    CloudVendor vendor = CloudVendor::anthropic;

    static EngineOption apple(std::vector<LanguageCode> unsupported) {
        EngineOption option;
        option.unsupported = std::move(unsupported);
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
    std::string title() const;
    std::string detail() const;

    /// Same case and equal payloads of that case.
    bool operator==(const EngineOption& other) const;
};

}  // namespace tone
