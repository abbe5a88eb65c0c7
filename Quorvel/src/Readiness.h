#pragma once
// The readiness of the chosen engine, and the two caches it reads: the agents' sign-in states
// (probed when the tray menu opens and when an engine or an agent's path changes) and the API
// keys' states (read from the keyring on a worker thread, never on the main thread, and again
// after every write of a key; a readiness asked before the first read says `checking`).

#include "ToneEngine/CLIProbe.h"
#include "ToneEngine/ProviderReadiness.h"
#include "ToneStorage/APIKeyStoring.h"
#include "ToneStorage/SettingsStore.h"

#include <QObject>

#include <QCoroTask>

#include <functional>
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
    /// Starts a read of the vendor's key; asked while one runs, it reads again after that one,
    /// which may have started before the key was written.
    void refresh(CloudVendor vendor);
    /// For tests: sets a state as if it had been read.
    void setState(CloudVendor vendor, ProviderReadiness::KeyState state);
    /// What the key store calls after it wrote a vendor's key, from any thread: the key is
    /// read again on the main thread, while the cache exists.
    std::function<void(CloudVendor)> writeObserver();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<APIKeyStoring> keys_;
    std::map<CloudVendor, ProviderReadiness::KeyState> states_;
    std::map<CloudVendor, bool> reading_;
    std::map<CloudVendor, bool> readAgain_;
    std::shared_ptr<KeyStateCache*> self_;
};

/// A key store that reports each write of a vendor's key (a save, a user-asked save, a
/// removal) once it is made, on the thread that made it; reads go straight through.
class KeyWriteReportingStore final : public APIKeyStoring {
public:
    KeyWriteReportingStore(std::shared_ptr<APIKeyStoring> store,
                           std::function<void(CloudVendor)> written);

    APIKeyRead read(const CredentialSlot& slot) const override;
    Result<Ok, APIKeyStoreError> save(std::string_view key, const CredentialSlot& slot) override;
    Result<Ok, APIKeyStoreError> saveInteractive(std::string_view key,
                                                 const CredentialSlot& slot) override;
    Result<Ok, APIKeyStoreError> remove(const CredentialSlot& slot) override;

private:
    std::shared_ptr<APIKeyStoring> store_;
    std::function<void(CloudVendor)> written_;
};

/// Says when the chosen engine's readiness must be evaluated again because one of its inputs
/// changed: the primary or the fallback engine, or an agent's path. The cached sign-in state of
/// an agent whose path changed is dropped, and the agents in use are probed again (one probe
/// at a time; changes meanwhile probe once more after it). A key's change reaches readiness
/// through KeyStateCache. Bound to the main thread.
class ReadinessWatch : public QObject {
    Q_OBJECT
public:
    /// Probes the agents in use and stores their states in the cache.
    using ProbeAgents = std::function<QCoro::Task<>()>;

    ReadinessWatch(SettingsStore& settings, CLIStatusCache& agents, ProbeAgents probeAgents,
                   QObject* parent = nullptr);
    ~ReadinessWatch() override;

Q_SIGNALS:
    /// Evaluate readiness again: an input changed, or the agents' probe answered.
    void changed();

private:
    void inputsChanged();
    QCoro::Task<> probeAgents();

    SettingsStore& settings_;
    CLIStatusCache& agents_;
    ProbeAgents probe_;
    CLIPaths paths_;
    bool probing_ = false;
    bool probeAgain_ = false;
    std::shared_ptr<ReadinessWatch*> self_;
};

}  // namespace tone
