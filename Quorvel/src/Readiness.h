#pragma once
// The readiness of the chosen engine, and the two caches it reads: the agents' sign-in states
// (probed when the tray menu opens) and the API keys' states (read from the keyring on a worker
// thread, never on the main thread; a readiness asked before the first read says `checking`).

#include "ToneEngine/CLIProbe.h"
#include "ToneEngine/ProviderReadiness.h"
#include "ToneStorage/APIKeyStoring.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>

namespace tone {

/// The facts one evaluation reads; a key state not read yet is none.
struct ReadinessFacts {
    ModelSource source = ModelSource::onDevice;
    bool accessibilityGranted = false;
    std::optional<ProviderReadiness::KeyState> keyState;
    std::optional<CLISignInStatus> cliStatus;
};

/// Access first, then the source's own state; an API key not read yet is `checking`.
ProviderReadiness evaluateReadiness(const ReadinessFacts& facts);

std::optional<CloudVendor> cloudVendorOfSource(ModelSource source);
std::optional<CLIVendor> agentOfSource(ModelSource source);

/// Bound to the main thread.
class CLIStatusCache {
public:
    std::map<CLIVendor, CLISignInStatus> byVendor;
};

/// Bound to the main thread. The keyring is read on a worker; the answer comes back here.
class KeyStateCache : public QObject {
    Q_OBJECT
public:
    explicit KeyStateCache(std::shared_ptr<APIKeyStoring> keys, QObject* parent = nullptr);
    ~KeyStateCache() override;

    std::optional<ProviderReadiness::KeyState> state(CloudVendor vendor) const;
    /// Starts a read of the vendor's key unless one is already running.
    void refresh(CloudVendor vendor);
    /// For tests: sets a state as if it had been read.
    void setState(CloudVendor vendor, ProviderReadiness::KeyState state);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<APIKeyStoring> keys_;
    std::map<CloudVendor, ProviderReadiness::KeyState> states_;
    std::map<CloudVendor, bool> reading_;
    std::shared_ptr<KeyStateCache*> self_;
};

}  // namespace tone
