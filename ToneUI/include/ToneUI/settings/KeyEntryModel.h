#pragma once
// The API-key fields of the Provider pane without widgets. Per vendor it keeps the field's text,
// the text last known to be in the keyring, the stored key's state and the last keyring error.
// A key is written 0.8 s after the last edit, on Return, on focus loss, on Remove, and at once
// before the window closes, the Provider pane is left or the engines change; only when the
// text differs from what the keyring holds. Keyring calls run on a worker thread, in order.

#include "ToneCore/ModelSource.h"
#include "ToneEngine/ProviderReadiness.h"
#include "ToneStorage/APIKeyStoring.h"
#include "ToneUI/settings/BackgroundRunner.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tone {

class KeyEntryModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultSaveDelay{800};
    static constexpr std::string_view readErrorText =
        "Couldn't read the saved key from the keyring. It hasn't been lost — try again.";
    static constexpr std::string_view saveErrorPrefix = "Couldn't save to the keyring: ";

    /// Saves from this window are asked for by the user, so the keyring may prompt: `save`
    /// is the key store's interactive save unless another is given.
    using SaveFunction =
        std::function<Result<Ok, APIKeyStoreError>(std::string_view key, const CredentialSlot&)>;

    KeyEntryModel(APIKeyStoring& store, SaveFunction save,
                  BackgroundRunner::Mode mode = BackgroundRunner::Mode::threads,
                  QObject* parent = nullptr);
    ~KeyEntryModel() override;

    void setSaveDelay(std::chrono::milliseconds delay) { saveDelay_ = delay; }
    std::chrono::milliseconds saveDelay() const { return saveDelay_; }

    std::string text(CloudVendor vendor) const;
    std::optional<ProviderReadiness::KeyState> keyState(CloudVendor vendor) const;
    /// The state the readiness reads: `absent` before the first read.
    ProviderReadiness::KeyState keyStateOrAbsent(CloudVendor vendor) const;
    std::optional<std::string> error(CloudVendor vendor) const;
    bool hasPendingSave(CloudVendor vendor) const;
    bool isBusy(CloudVendor vendor) const;

    /// The user edited the field: stores the text and (re)starts the pause before the save.
    void edit(CloudVendor vendor, std::string text);
    /// Return, focus loss and the pause all end here.
    void saveKey(CloudVendor vendor);
    /// Empties the field and saves at once.
    void removeKey(CloudVendor vendor);
    /// Reads the stored key into the field and the state, off the main thread.
    void loadKey(CloudVendor vendor);
    /// Saves every field whose pause is still running, at once.
    void savePendingKeys();

    /// Blocks until the keyring calls under way have answered and their results are applied.
    void waitForKeyring();

Q_SIGNALS:
    /// Anything of the vendor's field, state or error changed.
    void changed(tone::CloudVendor vendor);

private:
    struct Field {
        std::optional<std::string> text;
        std::optional<std::string> persisted;
        std::optional<ProviderReadiness::KeyState> state;
        std::optional<std::string> error;
        std::optional<std::string> savingText;
        int pendingCalls = 0;
        int edits = 0;
        std::unique_ptr<QTimer> pause;
    };

    Field& field(CloudVendor vendor);
    const Field* find(CloudVendor vendor) const;

    APIKeyStoring& store_;
    SaveFunction save_;
    std::chrono::milliseconds saveDelay_ = defaultSaveDelay;
    std::map<CloudVendor, Field> fields_;
    BackgroundRunner runner_;
};

}  // namespace tone
