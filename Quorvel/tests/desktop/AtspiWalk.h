// Depth-first walk over another process's accessibility tree, shared by the desktop test's
// probe and the end-to-end suite's probe.
#pragma once

#include <atspi/atspi.h>

#include <functional>
#include <string>

namespace probe {

// Calls `each` on every object below `node` until it returns true. Depth and width are capped
// so that a broken or cyclic tree cannot hang the probe.
inline bool visit(AtspiAccessible* node, int depth,
                  const std::function<bool(AtspiAccessible*)>& each) {
    if (!node || depth > 40) return false;
    if (each(node)) return true;
    const int count = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < count && i < 2000; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        const bool stop = visit(child, depth + 1, each);
        if (child) g_object_unref(child);
        if (stop) return true;
    }
    return false;
}

inline std::string nameOf(AtspiAccessible* node) {
    gchar* name = atspi_accessible_get_name(node, nullptr);
    std::string out = name ? name : "";
    g_free(name);
    return out;
}

}  // namespace probe
