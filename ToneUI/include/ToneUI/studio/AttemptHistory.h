#pragma once
// The studio's rewrites since it opened, oldest first, and which one the draft shows. A new
// rewrite recorded after stepping back drops the ones that followed, like a browser's
// forward history.

#include <optional>
#include <string>
#include <vector>

namespace tone {

struct AttemptHistory {
    std::vector<std::string> attempts;
    /// The attempt shown; 0 when there are none.
    int index = 0;

    int count() const { return static_cast<int>(attempts.size()); }
    std::optional<std::string> current() const;
    bool canNavigate() const { return count() > 1; }
    bool canGoBack() const { return index > 0; }
    bool canGoForward() const { return index + 1 < count(); }
    /// "2 / 3"; "1 / 0" when empty.
    std::string label() const;

    void record(std::string text);
    void goBack();
    void goForward();
    void reset();

    bool operator==(const AttemptHistory&) const = default;
};

}  // namespace tone
