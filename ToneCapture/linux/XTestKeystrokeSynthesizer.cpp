// Synthesized Ctrl+C, Ctrl+V and Ctrl+Z through the XTest extension.

#include "ToneCapture/Pasteboard.h"
#include "ToneCapture/Workspace.h"

#include "CaptureErrors.h"
#include "X11Support.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

    QCoro::Task<Result<Ok, CaptureError>> copy() override { return post(XK_c); }
    QCoro::Task<Result<Ok, CaptureError>> paste() override { return post(XK_v); }
    QCoro::Task<Result<Ok, CaptureError>> undo() override { return post(XK_z); }

private:
    QCoro::Task<Result<Ok, CaptureError>> post(KeySym key) {
        Display* display = x11::display();
        int event = 0, error = 0, major = 0, minor = 0;
        if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
            co_return Failure{captureSystemFailure("The X server offers no XTest extension.")};
        }
        if (terminalInFront()) co_return terminalRefusal();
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
        if (waited > 0 && terminalInFront()) co_return terminalRefusal();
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

    bool terminalInFront() const {
        return (workspace_ && workspace_->frontmostIsTerminal()) || (focusIsTerminal_ && focusIsTerminal_());
    }

    static Result<Ok, CaptureError> terminalRefusal() {
        return Failure{captureSystemFailure("Keystrokes are not sent to a terminal.")};
    }

    std::shared_ptr<Workspace> workspace_;
    std::function<QCoro::Task<>(double)> sleep_;
    XTestKeystrokeTimings timings_;
    std::function<bool()> focusIsTerminal_;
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
