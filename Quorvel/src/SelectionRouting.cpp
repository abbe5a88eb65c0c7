#include "SelectionRouting.h"

namespace tone {

SelectionRoute routeSelection(const std::optional<StudioLifetime>& studio, const std::string& text,
                              bool onboardingBlocks) {
    SelectionRoute route;
    route.lionText = text;
    if (studio) {
        route.closeStudio = studio->shouldClose(text);
        // While the studio stays open the lion stays hidden.
        if (!route.closeStudio) route.lionText.clear();
    }
    route.tellLion = !onboardingBlocks;
    return route;
}

}  // namespace tone
