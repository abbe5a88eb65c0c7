/*
 * Reads the XKB rules, model, layout and variant names kept as a property on the X server, over a
 * connection that lives only for the call. The result is empty when DISPLAY is unset or empty, the
 * server can't be reached or the property can't be read.
 */
#include "ToneStorage/SystemLanguages.h"

// X11 headers last: they define None, Bool and Status.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBrules.h>

#include <cstdlib>

namespace tone {
namespace {

std::string take(char* text) {
    std::string value = text ? text : "";
    if (text) XFree(text);
    return value;
}

}  // namespace

std::optional<XkbRuleNames> X11KeyboardLayouts::ruleNames() const {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return std::nullopt;
    Display* connection = XOpenDisplay(nullptr);
    if (!connection) return std::nullopt;
    char* rulesFile = nullptr;
    XkbRF_VarDefsRec names{};
    std::optional<XkbRuleNames> result;
    if (XkbRF_GetNamesProp(connection, &rulesFile, &names)) {
        result = XkbRuleNames{take(rulesFile), take(names.model), take(names.layout), take(names.variant)};
        // The options are not returned, but their string still has to be freed.
        take(names.options);
    }
    XCloseDisplay(connection);
    return result;
}

}  // namespace tone
