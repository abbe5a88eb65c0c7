// Reads another process's widgets through AT-SPI for the desktop test.
//   names PID            prints "role|name" of every object of that process, depth first
//   press PID NAME       runs the first action of the first object named NAME; exit 1 if none
//   checked PID NAME     exit 0 when the object named NAME is checked, 1 otherwise
//   center PID NAME      prints "X Y", the centre of the object named NAME on screen

#include <atspi/atspi.h>

#include "AtspiWalk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

using probe::nameOf;
using probe::visit;

AtspiAccessible* application(int pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && int(atspi_accessible_get_process_id(app, nullptr)) == pid) return app;
        if (app) g_object_unref(app);
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    atspi_init();
    atspi_set_timeout(2000, 5000);
    const std::string command = argv[1];
    AtspiAccessible* app = application(std::atoi(argv[2]));
    if (!app) return 3;
    if (command == "names") {
        visit(app, 0, [](AtspiAccessible* node) {
            gchar* role = atspi_accessible_get_role_name(node, nullptr);
            std::printf("%s|%s\n", role ? role : "", nameOf(node).c_str());
            g_free(role);
            return false;
        });
        return 0;
    }
    if (argc < 4) return 2;
    const std::string wanted = argv[3];
    int result = 1;
    visit(app, 0, [&](AtspiAccessible* node) {
        if (nameOf(node) != wanted) return false;
        if (command == "press") {
            AtspiAction* action = atspi_accessible_get_action_iface(node);
            if (action && atspi_action_do_action(action, 0, nullptr)) result = 0;
            if (action) g_object_unref(action);
        } else if (command == "center") {
            AtspiComponent* component = atspi_accessible_get_component_iface(node);
            AtspiRect* rect =
                component ? atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)
                          : nullptr;
            if (rect) {
                std::printf("%d %d\n", rect->x + rect->width / 2, rect->y + rect->height / 2);
                result = 0;
                g_free(rect);
            }
            if (component) g_object_unref(component);
        } else if (command == "checked") {
            AtspiStateSet* states = atspi_accessible_get_state_set(node);
            if (atspi_state_set_contains(states, ATSPI_STATE_CHECKED)) result = 0;
            g_object_unref(states);
        }
        return true;
    });
    return result;
}
