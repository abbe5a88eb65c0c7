/*
 * Starts libatspi on first use and gives the layer its element handle. The handle takes its own
 * reference to the accessible object and drops it on destruction, so it stays valid after the
 * caller releases theirs.
 */
#include "AtspiSupport.h"

#include <cstring>

namespace tone::atspi {

void ensureInitialised() {
    static bool initialised = false;
    if (!initialised) {
        atspi_init();
        initialised = true;
    }
}

// `unit_` is derived from the member `toolkit_`, as the parameter has been moved from by then;
// this relies on `toolkit_` being declared before `unit_`.
Element::Element(AtspiAccessible* object, pid_t pid, std::string toolkit, std::string toolkitVersion)
    : object_(static_cast<AtspiAccessible*>(g_object_ref(object))), pid_(pid), toolkit_(std::move(toolkit)),
      toolkitVersion_(std::move(toolkitVersion)), unit_(unitForToolkit(toolkit_)) {}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    Owned<AtspiStateSet> set(atspi_accessible_get_state_set(object));
    return set && atspi_state_set_contains(set.get(), state);
}

bool Element::isGtk4() const { return toolkit_ == "GTK" && toolkitVersion_.rfind("4.", 0) == 0; }

Element::~Element() { g_object_unref(object_); }

namespace {

const char* busNameOf(AtspiAccessible* object) {
    const auto* base = reinterpret_cast<const AtspiObject*>(object);
    return base->app && base->app->bus_name ? base->app->bus_name : "";
}

const char* pathOf(AtspiAccessible* object) {
    const auto* base = reinterpret_cast<const AtspiObject*>(object);
    return base->path ? base->path : "";
}

}  // namespace

// Two proxies may stand for one remote object, so differing pointers are compared by bus name and
// path. Both are needed, since different applications can use the same path.
bool Element::sameElement(const AXElementObject& other) const {
    const auto* theirs = dynamic_cast<const Element*>(&other);
    if (theirs == nullptr) return false;
    if (theirs->object_ == object_) return true;
    return std::strcmp(busNameOf(object_), busNameOf(theirs->object_)) == 0 &&
           std::strcmp(pathOf(object_), pathOf(theirs->object_)) == 0;
}

TextOffsetUnit unitForToolkit(const std::string& toolkitName) {
    return toolkitName == "Qt" ? TextOffsetUnit::utf16CodeUnits : TextOffsetUnit::codePoints;
}

}  // namespace tone::atspi
