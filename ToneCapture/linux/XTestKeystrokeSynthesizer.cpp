// Synthesized Ctrl+C, Ctrl+V and Ctrl+Z through the XTest extension.

#include "ToneCapture/Pasteboard.h"
#include "ToneCapture/Workspace.h"

#include "CaptureErrors.h"
#include "X11Support.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <utility>
#include <vector>

namespace tone {

namespace {

// Keycodes of every modifier except Lock (Caps Lock) and Mod2 (Num Lock), which stay latched.
std::vector<KeyCode> heldModifierKeycodes(Display* display) {
    std::vector<KeyCode> codes;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) return codes;
    for (int modifier = 0; modifier < 8; ++modifier) {
        if (modifier == LockMapIndex || modifier == Mod2MapIndex) continue;
        for (int k = 0; k < map->max_keypermod; ++k) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + k];
            if (code != 0) codes.push_back(code);
        }
    }
    XFreeModifiermap(map);
    return codes;
}

bool anyModifierHeld(Display* display) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (const KeyCode code : heldModifierKeycodes(display)) {
        if (keys[code / 8] & (1 << (code % 8))) return true;
    }
    return false;
}

class XTestKeystrokeSynthesizer final : public KeystrokeSynthesizing {
public:
    XTestKeystrokeSynthesizer(std::shared_ptr<Workspace> workspace, std::function<QCoro::Task<>(double)> sleep,
                              XTestKeystrokeTimings timings, std::function<bool()> focusIsTerminal)
        : workspace_(std::move(workspace)), sleep_(std::move(sleep)), timings_(timings),
          focusIsTerminal_(std::move(focusIsTerminal)) {}

    QCoro::Task<Result<Ok, CaptureError>> copy() override { return post(XK_c, Asks::target); }
    QCoro::Task<Result<Ok, CaptureError>> undo() override { return post(XK_z, Asks::target); }

    QCoro::Task<Result<Ok, CaptureError>> prepareToPaste() override {
        preparedWindow_.reset();
        auto ready = co_await whenReady(Asks::target);
        if (ready.ok()) preparedWindow_ = activeWindow();
        co_return ready;
    }

    // After prepareToPaste() in the same active window the target is not asked again: it may
    // be reading the clipboard from us, and a call into it would wait out its time-out.
    QCoro::Task<Result<Ok, CaptureError>> paste() override {
        const auto prepared = std::exchange(preparedWindow_, std::nullopt);
        const bool same = prepared && prepared == activeWindow();
        return post(XK_v, same ? Asks::workspaceOnly : Asks::target);
    }

private:
    /// Whether the focused widget may be asked (a call into the target) or only the workspace.
    enum class Asks { target, workspaceOnly };

    QCoro::Task<Result<Ok, CaptureError>> post(KeySym key, Asks asks) {
        auto ready = co_await whenReady(asks);
        if (!ready.ok()) co_return ready;
        Display* display = x11::display();
        const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
        const KeyCode letter = XKeysymToKeycode(display, key);
        if (control == 0 || letter == 0) {
            co_return Failure{captureSystemFailure("Could not create key events.")};
        }
        XTestFakeKeyEvent(display, control, True, CurrentTime);
        XTestFakeKeyEvent(display, letter, True, CurrentTime);
        XTestFakeKeyEvent(display, letter, False, CurrentTime);
        XTestFakeKeyEvent(display, control, False, CurrentTime);
        XFlush(display);
        co_return Ok{};
    }

    // XTest is there, no terminal is in front and the user has released the modifiers.
    QCoro::Task<Result<Ok, CaptureError>> whenReady(Asks asks) {
        Display* display = x11::display();
        int event = 0, error = 0, major = 0, minor = 0;
        if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
            co_return Failure{captureSystemFailure("The X server offers no XTest extension.")};
        }
        if (terminalInFront(asks)) co_return terminalRefusal();
        // Right after Ctrl+Shift+T the user still holds Shift: a Ctrl+C sent now would
        // arrive as Ctrl+Shift+C.
        double waited = 0;
        while (anyModifierHeld(display)) {
            if (waited >= timings_.releaseTimeout) {
                co_return Failure{captureSystemFailure("The modifier keys are still held down.")};
            }
            co_await sleep_(timings_.pollInterval);
            waited += timings_.pollInterval;
        }
        // The user may have switched to a terminal while we waited.
        if (waited > 0 && terminalInFront(asks)) co_return terminalRefusal();
        co_return Ok{};
    }

    bool terminalInFront(Asks asks) const {
        if (workspace_ && workspace_->frontmostIsTerminal()) return true;
        return asks == Asks::target && focusIsTerminal_ && focusIsTerminal_();
    }

    static std::optional<Window> activeWindow() {
        Display* display = x11::display();
        return display ? x11::activeWindow(display) : std::nullopt;
    }

    static Result<Ok, CaptureError> terminalRefusal() {
        return Failure{captureSystemFailure("Keystrokes are not sent to a terminal.")};
    }

    std::shared_ptr<Workspace> workspace_;
    std::function<QCoro::Task<>(double)> sleep_;
    XTestKeystrokeTimings timings_;
    std::function<bool()> focusIsTerminal_;
    std::optional<Window> preparedWindow_;
};

}  // namespace

std::shared_ptr<KeystrokeSynthesizing> makeXTestKeystrokeSynthesizer(std::shared_ptr<Workspace> workspace,
                                                                     std::function<QCoro::Task<>(double)> sleep,
                                                                     XTestKeystrokeTimings timings,
                                                                     std::function<bool()> focusIsTerminal) {
    return std::make_shared<XTestKeystrokeSynthesizer>(std::move(workspace), std::move(sleep), timings,
                                                       std::move(focusIsTerminal));
}

}  // namespace tone
