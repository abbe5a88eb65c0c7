#pragma once
// One system-wide hot key whose handler runs on the main thread on every press.

#include "ToneCapture/KeyCombo.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tone {

/// The one failure, `registrationFailed`, with the status of the call that failed: an X11
/// error code (10 = BadAccess: another client holds the shortcut) or a negative status of
/// our own (-1 no X display, -2 no key code for the key).
struct HotkeyError {
    std::int32_t status = 0;

    static HotkeyError registrationFailed(std::int32_t status) { return HotkeyError{status}; }
    bool operator==(const HotkeyError&) const = default;
};

/// The platform side: a press handler and the grab of one key combination.
class HotkeyBackend {
public:
    virtual ~HotkeyBackend() = default;
    /// Installs the press handler, which receives the identifier of the grabbed key; 0 or a status.
    virtual std::int32_t installHandler(std::function<void(std::uint32_t id)> onPress) = 0;
    virtual void removeHandler() = 0;
    /// Grabs the combination (with every lock-modifier variant); 0 or a status.
    virtual std::int32_t registerKey(const KeyCombo& combo, std::uint32_t id) = 0;
    virtual void unregisterKey() = 0;
};

class GlobalHotkey {
public:
    explicit GlobalHotkey(std::shared_ptr<HotkeyBackend> backend);
    ~GlobalHotkey();
    GlobalHotkey(const GlobalHotkey&) = delete;
    GlobalHotkey& operator=(const GlobalHotkey&) = delete;

    /// Replaces any earlier registration.
    Result<Ok, HotkeyError> registerCombo(const KeyCombo& combo, std::function<void()> handler);
    void unregister();
    bool isRegistered() const { return keyRegistered_; }
    /// The identifier the latest registration used (0 before the first).
    std::uint32_t currentIdentifier() const { return identifier_; }

private:
    void handlePress(std::uint32_t id);

    std::shared_ptr<HotkeyBackend> backend_;
    bool handlerInstalled_ = false;
    bool keyRegistered_ = false;
    std::uint32_t identifier_ = 0;
    std::function<void()> handler_;
};

}  // namespace tone

namespace tone {

/// XGrabKey on the root window of this process's X display, every lock-modifier variant.
std::shared_ptr<HotkeyBackend> makeX11HotkeyBackend();

}  // namespace tone
