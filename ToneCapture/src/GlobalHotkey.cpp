/*
 * Holds at most one global key combination at a time and runs its handler when the backend reports
 * a press. Registration installs the backend's handler first and the key second; two flags record
 * which steps succeeded, so that unregister undoes just those.
 */
#include "ToneCapture/GlobalHotkey.h"


namespace tone {

namespace {

// Numbers the registrations of this process, starting at 1 and never reset.
std::uint32_t nextIdentifier() {
    static std::uint32_t counter = 1;
    return counter++;
}

}  // namespace

GlobalHotkey::GlobalHotkey(std::shared_ptr<HotkeyBackend> backend) : backend_(std::move(backend)) {}

// The installed callback captures this, so it must be removed before the object goes away.
GlobalHotkey::~GlobalHotkey() { unregister(); }

Result<Ok, HotkeyError> GlobalHotkey::registerCombo(const KeyCombo& combo, std::function<void()> handler) {
    unregister();
    handler_ = std::move(handler);
    std::int32_t status = backend_->installHandler([this](std::uint32_t id) { handlePress(id); });
    handlerInstalled_ = status == 0;
    if (status == 0) {
        identifier_ = nextIdentifier();
        status = backend_->registerKey(combo, identifier_);
        keyRegistered_ = status == 0;
    }
    if (status != 0) {
        // Undoes a half-finished registration, such as a handler installed for a key that was
        // refused.
        unregister();
        return Failure{HotkeyError::registrationFailed(status)};
    }
    return Ok{};
}

void GlobalHotkey::unregister() {
    if (keyRegistered_) {
        backend_->unregisterKey();
    }
    if (handlerInstalled_) {
        backend_->removeHandler();
    }
    keyRegistered_ = false;
    handlerInstalled_ = false;
    handler_ = nullptr;
}

void GlobalHotkey::handlePress(std::uint32_t id) {
    // Drops presses that carry another registration's number.
    if (id != identifier_ || !keyRegistered_ || !handler_) {
        return;
    }
    // Called through a copy, because the handler may itself unregister or register anew, which
    // replaces handler_ while it runs.
    const auto handler = handler_;
    handler();
}

}  // namespace tone
