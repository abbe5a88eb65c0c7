// The global hot key as a passive key grab on the root window. The grab is made for every
// combination of the lock modifiers (Caps Lock, Num Lock), since X matches modifiers exactly.

#include "ToneCapture/GlobalHotkey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "X11Support.h"

#include <array>
#include <cstdlib>

namespace tone {

namespace {

// Both registerKey and unregisterKey walk this table, so each grab has a matching release. For a
// combo of Control alone (mask 4) the grabbed masks are 4, 6, 20 and 22.
constexpr std::array<std::uint16_t, 4> lockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Applied to the state of a key press before comparing it with modifiers_, which drops lock and
// mouse button bits. Control with Num Lock on arrives as 20, and 20 masked gives 4 again. A combo
// with a bit outside this mask would be grabbed but not recognised.
constexpr std::uint16_t relevantModifiers =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Negative, so that they stay distinct from the positive X error codes that registerKey returns in
// the same value.
constexpr std::int32_t statusNoDisplay = -1;
constexpr std::int32_t statusNoKeycode = -2;

class X11HotkeyBackend final : public HotkeyBackend, public QAbstractNativeEventFilter {
public:
    ~X11HotkeyBackend() override {
        unregisterKey();
        removeHandler();
    }

    std::int32_t installHandler(std::function<void(std::uint32_t)> onPress) override {
        Display* display = x11::display();
        if (display == nullptr || QCoreApplication::instance() == nullptr) return statusNoDisplay;
        onPress_ = std::move(onPress);
        // A repeated call swaps the callback but does not add the filter a second time.
        if (!installed_) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            installed_ = true;
        }
        return 0;
    }

    void removeHandler() override {
        if (installed_ && QCoreApplication::instance()) {
            QCoreApplication::instance()->removeNativeEventFilter(this);
        }
        installed_ = false;
        onPress_ = nullptr;
    }

    std::int32_t registerKey(const KeyCombo& combo, std::uint32_t id) override {
        Display* display = x11::display();
        auto* connection = connectionOf();
        if (display == nullptr || connection == nullptr) return statusNoDisplay;
        const auto keysym = combo.keysym();
        // Keycode 0 means that no key produces the symbol; a combo without a keysym takes the same
        // way out.
        const KeyCode keycode = keysym ? XKeysymToKeycode(display, *keysym) : 0;
        if (keycode == 0) return statusNoKeycode;
        const auto root = static_cast<xcb_window_t>(DefaultRootWindow(display));
        const auto modifiers = static_cast<std::uint16_t>(combo.x11Modifiers());
        std::int32_t status = 0;
        for (const auto lock : lockVariants) {
            // The checked request makes each error come back here, at the cost of a round trip per
            // variant, instead of landing in the event queue. The async modes keep keyboard and
            // pointer running while the grab is active.
            auto cookie = xcb_grab_key_checked(connection, 1, root, modifiers | lock, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                status = status != 0 ? status : error->error_code;  // 10: BadAccess, another client has it
                std::free(error);
            }
        }
        // Stored even after a failure, because unregisterKey works from these fields. It then
        // releases the variants that did succeed, so the combo is held completely or not at all.
        // The fields describe one combo: unregister it before registering another.
        root_ = root;
        keycode_ = keycode;
        modifiers_ = modifiers;
        id_ = id;
        grabbed_ = true;
        if (status != 0) {
            unregisterKey();
        }
        return status;
    }

    void unregisterKey() override {
        auto* connection = connectionOf();
        if (grabbed_ && connection != nullptr) {
            for (const auto lock : lockVariants) {
                xcb_ungrab_key(connection, keycode_, root_, modifiers_ | lock);
            }
            xcb_flush(connection);
        }
        grabbed_ = false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !grabbed_) return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (press->detail != keycode_ || (press->state & relevantModifiers) != modifiers_) return false;
        if (onPress_) {
            // Called through a copy, since the handler may end up in removeHandler, which clears
            // onPress_ while the function is still running.
            const auto handler = onPress_;
            handler(id_);
        }
        // True ends the processing of this event, so Qt does not deliver it as an ordinary key
        // press.
        return true;
    }

private:
    static xcb_connection_t* connectionOf() {
        auto* app = qGuiApp;
        // Null when Qt runs on a platform other than X11; callers treat that as having no
        // connection.
        auto* native = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return native ? native->connection() : nullptr;
    }

    std::function<void(std::uint32_t)> onPress_;
    bool installed_ = false;
    bool grabbed_ = false;
    xcb_window_t root_ = 0;
    xcb_keycode_t keycode_ = 0;
    std::uint16_t modifiers_ = 0;
    std::uint32_t id_ = 0;
};

}  // namespace

std::shared_ptr<HotkeyBackend> makeX11HotkeyBackend() { return std::make_shared<X11HotkeyBackend>(); }

}  // namespace tone
