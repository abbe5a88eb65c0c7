#pragma once
// Whether the chosen primary engine can run now, from facts the caller has gathered (no I/O
// here), with the text that explains it and the title of the button that resolves it.

#include <optional>
#include <string>
#include <string_view>

#include "ToneCore/CLIVendor.h"
#include "ToneCore/ModelSource.h"
#include "ToneEngine/CLIProbe.h"

namespace tone {

struct ProviderReadiness {
    enum class Kind {
        needsKey,            // no key stored for the API engine (`cloudVendor`)
        malformedKey,        // a stored key without the vendor's key form (`cloudVendor`)
        keychainUnreadable,  // a stored key the keyring refused to read (`cloudVendor`)
        needsSignIn,         // the agent is installed but signed out (`cliVendor`)
        cliMissing,          // the agent was not found (`cliVendor`)
        cliBroken,           // the agent's status command did not run (`cliVendor`)
        checking,            // the facts have not been gathered yet
        ready,
        needsAccessibility,  // nothing can be captured without Accessibility access
    };

    /// What the keyring holds for a vendor, as the key store classes it.
    enum class KeyState { absent, malformed, present, unreadable };

    Kind kind = Kind::checking;
    std::optional<CloudVendor> cloudVendor;
    std::optional<CLIVendor> cliVendor;

    static ProviderReadiness needsKey(CloudVendor v) { return {Kind::needsKey, v, {}}; }
    static ProviderReadiness malformedKey(CloudVendor v) { return {Kind::malformedKey, v, {}}; }
    static ProviderReadiness keychainUnreadable(CloudVendor v) { return {Kind::keychainUnreadable, v, {}}; }
    static ProviderReadiness needsSignIn(CLIVendor v) { return {Kind::needsSignIn, {}, v}; }
    static ProviderReadiness cliMissing(CLIVendor v) { return {Kind::cliMissing, {}, v}; }
    static ProviderReadiness cliBroken(CLIVendor v) { return {Kind::cliBroken, {}, v}; }
    static ProviderReadiness checking() { return {Kind::checking, {}, {}}; }
    static ProviderReadiness ready() { return {Kind::ready, {}, {}}; }
    static ProviderReadiness needsAccessibility() { return {Kind::needsAccessibility, {}, {}}; }

    /// `keyState` is the key state of the source's vendor for the two API sources (absent for
    /// the others); `cliStatus` the cached probe of the source's agent, none before the first.
    static ProviderReadiness evaluate(ModelSource source, bool accessibilityGranted, KeyState keyState,
                                      const std::optional<CLISignInStatus>& cliStatus);

    bool isReady() const { return kind == Kind::ready; }
    /// Anything but `checking`.
    bool isKnown() const { return kind != Kind::checking; }
    bool isAccessibilityMissing() const { return kind == Kind::needsAccessibility; }

    /// None for `checking` and `ready`.
    std::optional<std::string> message() const;
    std::optional<std::string> actionTitle() const;

    /// False only for a blank field (after trimming white space and line breaks) over a key
    /// that exists but cannot be read: clearing the field must not overwrite it.
    static bool shouldSaveKey(std::string_view text, KeyState state);

    bool operator==(const ProviderReadiness&) const = default;
};

std::string_view rawValue(ProviderReadiness::Kind kind);
std::string_view rawValue(ProviderReadiness::KeyState state);

}  // namespace tone
