#pragma once
// A window manager the test scripts: which window is active, and whether asking for a window
// brings it to the front.

#include "ToneUI/studio/SourceWindowFocus.h"

#include <vector>

namespace tone::testing {

class FakeSourceWindowFocus final : public SourceWindowFocus {
public:
    std::optional<Window> activeWindow() override {
        ++lookups;
        return active;
    }
    void activate(Window window) override {
        requested.push_back(window);
        if (obeys) active = window;
    }

    std::optional<Window> active;
    /// False: activation requests are ignored (another window keeps the focus).
    bool obeys = true;
    std::vector<Window> requested;
    int lookups = 0;
};

}  // namespace tone::testing
