#pragma once
// Short notices that need no answer, such as "Rewrite copied" after a click on one of the tray
// menu's recent rows: posted to the desktop's notification server without waiting for it, and
// shown by the tray icon's own message balloon when no server answers.

#include <functional>
#include <string>

namespace tone {

namespace CopyNotice {
inline constexpr const char* title = "Rewrite copied";
inline constexpr const char* body = "Paste it with Ctrl+V.";
/// How long the notice stays, in milliseconds.
inline constexpr int duration = 3000;
}  // namespace CopyNotice

/// Posts a transient, low-urgency notification on the session bus and returns at once;
/// `unavailable` runs later on this thread when no notification server took it.
void postTransientNotice(const std::string& title, const std::string& body, int durationMs,
                         std::function<void()> unavailable);

}  // namespace tone
