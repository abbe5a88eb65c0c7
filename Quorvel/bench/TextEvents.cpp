/*
 * Stamps the first text insertion on the accessibility bus that holds the armed needle. The
 * constructor registers a listener for the object's lifetime, arm() sets the needle and clears the
 * old stamp, and onEvent fills seen_ while the GLib main context runs.
 */
#include "TextEvents.h"

#include <atspi/atspi.h>

#include <stdexcept>

namespace tone::bench {

TextEvents::TextEvents() {
    atspi_init();
    auto* listener = atspi_event_listener_new(
        [](AtspiEvent* event, void* self) { onEvent(event, self); }, this, nullptr);
    GError* error = nullptr;
    if (!atspi_event_listener_register(listener, "object:text-changed:insert", &error)) {
        if (error) g_error_free(error);
        g_object_unref(listener);
        throw std::runtime_error("the AT-SPI text listener could not be registered");
    }
    listener_ = listener;
}

TextEvents::~TextEvents() {
    auto* listener = static_cast<AtspiEventListener*>(listener_);
    atspi_event_listener_deregister(listener, "object:text-changed:insert", nullptr);
    g_object_unref(listener);
}

void TextEvents::arm(std::string needle) {
    needle_ = std::move(needle);
    seen_.reset();
}

void TextEvents::onEvent(void* raw, void* self) {
    auto* event = static_cast<AtspiEvent*>(raw);
    auto* watch = static_cast<TextEvents*>(self);
    // Stamped before the search, so that its cost stays out of the measured interval.
    const auto now = Clock::now();
    // The first match stands until the next arm(); an empty needle, which find() would match in
    // any text, records nothing.
    if (!watch->seen_ && !watch->needle_.empty() && G_VALUE_HOLDS_STRING(&event->any_data)) {
        const char* text = g_value_get_string(&event->any_data);
        if (text && std::string(text).find(watch->needle_) != std::string::npos) watch->seen_ = now;
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace tone::bench
