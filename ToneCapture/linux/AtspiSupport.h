#pragma once
// Shared pieces of the AT-SPI layer: initialisation, owned GLib values and the element handle.

#include "ToneCapture/AXAccess.h"

#include <atspi/atspi.h>

#include <sys/types.h>

#include <memory>
#include <string>

namespace tone::atspi {

/// atspi_init once, on the main thread.
void ensureInitialised();

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error) g_error_free(error);
    }
    GError** out() { return &error; }
    std::string message() const { return error && error->message ? error->message : ""; }
};

template <class T>
struct Unref {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using Owned = std::unique_ptr<T, Unref<T>>;

struct FreeString {
    void operator()(gchar* text) const { g_free(text); }
};
using OwnedString = std::unique_ptr<gchar, FreeString>;

/// One accessible object of another process, with what we know of its application.
class Element final : public AXElementObject {
public:
    Element(AtspiAccessible* object, pid_t pid, TextOffsetUnit unit);
    ~Element() override;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    bool sameElement(const AXElementObject& other) const override;
    AtspiAccessible* object() const { return object_; }
    pid_t pid() const { return pid_; }
    TextOffsetUnit unit() const { return unit_; }

private:
    AtspiAccessible* object_;
    pid_t pid_;
    TextOffsetUnit unit_;
};

/// Qt's own bridge counts UTF-16 units; ATK-based toolkits (GTK, Gecko, Chromium) count
/// code points.
TextOffsetUnit unitForToolkit(const std::string& toolkitName);

}  // namespace tone::atspi
