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
    /// `toolkit` and `toolkitVersion` as the application reports them; the offset unit starts
    /// as the toolkit's usual one and is corrected once the element's own text shows its unit.
    Element(AtspiAccessible* object, pid_t pid, std::string toolkit, std::string toolkitVersion);
    ~Element() override;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    bool sameElement(const AXElementObject& other) const override;
    AtspiAccessible* object() const { return object_; }
    pid_t pid() const { return pid_; }
    TextOffsetUnit unit() const { return unit_; }
    /// The unit the element's text was seen to count in (LibreOffice says GTK but counts UTF-16).
    void setVerifiedUnit(TextOffsetUnit unit) const { unit_ = unit; }
    /// The length argument of EditableText.InsertText: UTF-16 units for Qt's bridge, bytes for ATK.
    bool insertsInUtf16Units() const { return toolkit_ == "Qt"; }
    /// GTK 4 answers no AddSelection and drops a selection on SetSelection.
    bool isGtk4() const;

private:
    AtspiAccessible* object_;
    pid_t pid_;
    std::string toolkit_;
    std::string toolkitVersion_;
    mutable TextOffsetUnit unit_;
};

/// Whether the object's state set holds `state`.
bool hasState(AtspiAccessible* object, AtspiStateType state);

/// Qt's own bridge counts UTF-16 units; ATK-based toolkits (GTK, Gecko, Chromium) count
/// code points.
TextOffsetUnit unitForToolkit(const std::string& toolkitName);

}  // namespace tone::atspi
