// The order a settled selection takes: the open studio, the first-run window, the lion.

#include "SelectionRouting.h"

#include <gtest/gtest.h>

using namespace tone;

// Runs the routing of a selection through a table of cases: whether a studio is open, what text
// was selected and whether the first-run window blocks.
TEST(SelectionRouting, TheStudioThenTheFirstRunWindowThenTheLion) {
    const std::optional<StudioLifetime> none;
    const std::optional<StudioLifetime> open = StudioLifetime{"Hello there"};
    struct Case {
        const char* what;
        std::optional<StudioLifetime> studio;
        std::string text;
        bool onboardingBlocks;
        SelectionRoute route;
    };
    // In the expected route the first flag is set only when other, non-blank text ends an open
    // studio, and the second is the opposite of the blocking flag. The text is left empty when the
    // studio stays. Texts are compared exactly, so one leading space is enough to end it.
    const Case cases[] = {
        {"no studio", none, "Hi", false, {false, true, "Hi"}},
        {"no studio, first run blocks", none, "Hi", true, {false, false, "Hi"}},
        {"same text keeps the studio", open, "Hello there", false, {false, true, ""}},
        {"blank keeps the studio", open, " \n\t", false, {false, true, ""}},
        {"empty keeps the studio", open, "", false, {false, true, ""}},
        {"other text ends it", open, "Other", false, {true, true, "Other"}},
        {"same text padded ends it", open, " Hello there", false, {true, true, " Hello there"}},
        {"ends it even while the first run blocks", open, "Other", true, {true, false, "Other"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(routeSelection(c.studio, c.text, c.onboardingBlocks), c.route) << c.what;
}
