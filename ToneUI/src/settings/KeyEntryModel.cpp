/*
 * Keeps one editable API key field per cloud vendor in step with the key store. An edit restarts
 * the field's pause timer, and when that fires the text is handed to the runner, whose completion
 * records what was stored and emits changed. Loading follows the same route in the other
 * direction. Each field tracks the typed text, the text known to be stored and the text being
 * written, and comparing them avoids redundant writes.
 */
#include "ToneUI/settings/KeyEntryModel.h"

#include <QCoreApplication>
#include <QEvent>

namespace tone {
namespace {

struct SaveOutcome {
    std::optional<APIKeyStoreError> failure;
    ProviderReadiness::KeyState state = ProviderReadiness::KeyState::absent;
};

struct LoadOutcome {
    APIKeyRead read;
    ProviderReadiness::KeyState state = ProviderReadiness::KeyState::absent;
};

}  // namespace

KeyEntryModel::KeyEntryModel(APIKeyStoring& store, SaveFunction save, BackgroundRunner::Mode mode,
                             QObject* parent)
    : QObject(parent), store_(store), save_(std::move(save)), runner_(1, mode) {
    // Without an injected save function, saves go to the store's interactive call.
    if (!save_)
        save_ = [this](std::string_view key, const CredentialSlot& slot) {
            return store_.saveInteractive(key, slot);
        };
}

KeyEntryModel::~KeyEntryModel() = default;

// Creates the entry and its timer on first use. The const getters go through find() instead, so
// asking about a vendor never adds a field.
KeyEntryModel::Field& KeyEntryModel::field(CloudVendor vendor) {
    Field& f = fields_[vendor];
    if (!f.pause) {
        f.pause = std::make_unique<QTimer>();
        f.pause->setSingleShot(true);
        QObject::connect(f.pause.get(), &QTimer::timeout, this,
                         [this, vendor] { saveKey(vendor); });
    }
    return f;
}

const KeyEntryModel::Field* KeyEntryModel::find(CloudVendor vendor) const {
    auto it = fields_.find(vendor);
    return it == fields_.end() ? nullptr : &it->second;
}

std::string KeyEntryModel::text(CloudVendor vendor) const {
    const Field* f = find(vendor);
    return f && f->text ? *f->text : std::string();
}

std::optional<ProviderReadiness::KeyState> KeyEntryModel::keyState(CloudVendor vendor) const {
    const Field* f = find(vendor);
    return f ? f->state : std::nullopt;
}

ProviderReadiness::KeyState KeyEntryModel::keyStateOrAbsent(CloudVendor vendor) const {
    return keyState(vendor).value_or(ProviderReadiness::KeyState::absent);
}

std::optional<std::string> KeyEntryModel::error(CloudVendor vendor) const {
    const Field* f = find(vendor);
    return f ? f->error : std::nullopt;
}

// Covers just the typing pause; once the write has been handed over, isBusy() reports it.
bool KeyEntryModel::hasPendingSave(CloudVendor vendor) const {
    const Field* f = find(vendor);
    return f && f->pause && f->pause->isActive();
}

bool KeyEntryModel::isBusy(CloudVendor vendor) const {
    const Field* f = find(vendor);
    return f && f->pendingCalls > 0;
}

void KeyEntryModel::edit(CloudVendor vendor, std::string text) {
    Field& f = field(vendor);
    f.text = std::move(text);
    // Lets a load that is still running notice that the field has changed since it began.
    ++f.edits;
    // Stopped before the comparison, so typing back to the stored text cancels the write. With
    // "ab" stored, "abc" starts the timer and a return to "ab" leaves it stopped.
    f.pause->stop();
    // Nothing to write when the field already matches the keyring.
    if (f.persisted && *f.persisted == *f.text) return;
    f.pause->start(saveDelay_);
}

void KeyEntryModel::saveKey(CloudVendor vendor) {
    Field& f = field(vendor);
    // Direct callers may arrive while the pause is running; without this the timer would fire a
    // second time for the same edit.
    f.pause->stop();
    // A field never typed into over a key not read yet (a slow keyring) must not delete it.
    if (!f.text && !f.persisted) return;
    const std::string text = f.text.value_or("");
    if (f.persisted && *f.persisted == text) return;
    // The same text is already on its way to the store.
    if (f.savingText && *f.savingText == text) return;
    if (!ProviderReadiness::shouldSaveKey(text,
                                          f.state.value_or(ProviderReadiness::KeyState::absent)))
        return;
    // Marked before the job is handed over, so the completion finds the state it has to undo.
    f.savingText = text;
    ++f.pendingCalls;
    const CredentialSlot slot = CredentialSlot::vendorKey(vendor);
    runner_.run<SaveOutcome>(
        this,
        [this, text, slot, vendor] {
            SaveOutcome outcome;
            auto saved = save_(text, slot);
            if (!saved)
                outcome.failure = saved.error();
            else
                outcome.state = store_.keyState(vendor);
            return outcome;
        },
        [this, vendor, text](SaveOutcome outcome) {
            Field& done = field(vendor);
            --done.pendingCalls;
            // A newer save may have replaced the mark: if "a" finishes while "b" is being written,
            // "b" stays marked.
            if (done.savingText == text) done.savingText.reset();
            if (outcome.failure) {
                done.error = std::string(saveErrorPrefix) + outcome.failure->description();
            } else {
                done.error.reset();
                // Uses the text that was written, since the field may have moved on. A failure
                // leaves this value alone, so the same text can be tried again.
                done.persisted = text;
                done.state = outcome.state;
            }
            Q_EMIT changed(vendor);
        });
}

void KeyEntryModel::removeKey(CloudVendor vendor) {
    Field& f = field(vendor);
    // An empty string, unlike an unset text, passes the guard in saveKey() for untouched fields.
    f.text = std::string();
    ++f.edits;
    // Listeners see the empty field at once, before the store has answered.
    Q_EMIT changed(vendor);
    saveKey(vendor);
}

void KeyEntryModel::loadKey(CloudVendor vendor) {
    Field& f = field(vendor);
    ++f.pendingCalls;
    // If this is 3 at the start and 4 on completion, the user typed meanwhile: the stored text is
    // recorded but the field is left as typed.
    const int editsAtStart = f.edits;
    const CredentialSlot slot = CredentialSlot::vendorKey(vendor);
    runner_.run<LoadOutcome>(
        this,
        [this, slot, vendor] {
            LoadOutcome outcome{store_.read(slot)};
            outcome.state = APIKeyStoring::keyState(outcome.read, vendor);
            return outcome;
        },
        [this, vendor, editsAtStart](LoadOutcome outcome) {
            Field& done = field(vendor);
            --done.pendingCalls;
            done.state = outcome.state;
            if (!outcome.read) {
                done.error = std::string(readErrorText);
            } else {
                const std::string stored = outcome.read.value().value_or("");
                done.persisted = stored;
                // What the user typed while the keyring was answering stays in the field.
                if (done.edits == editsAtStart) {
                    done.text = stored;
                    done.pause->stop();
                }
                done.error.reset();
            }
            Q_EMIT changed(vendor);
        });
}

// Starts the writes still waiting for their pause but does not wait for them; waitForKeyring()
// does that.
void KeyEntryModel::savePendingKeys() {
    for (CloudVendor vendor : allCloudVendors)
        if (hasPendingSave(vendor)) saveKey(vendor);
}

void KeyEntryModel::waitForKeyring() {
    runner_.waitForDone();
    // Delivers the completions queued for this object now, without needing a return to the event
    // loop.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

}  // namespace tone
