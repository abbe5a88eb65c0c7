// Search and address fields as Firefox ESR and Chromium expose them on the accessibility bus
// (measured: role, states, object attributes, the containers up to the window or page).

#include "AtspiFieldKind.h"

#include <gtest/gtest.h>

using namespace tone::atspi;

// Each row describes one focused field and the answer isSearchOrAddress must give for it. Rows
// that differ in a single detail show what decides: the page inputs share role, states and an
// empty container list, so the text-input-type value alone separates "search" and "url" (true)
// from "text" (false).
TEST(SearchFieldRecognition, BrowsersAddressBarsAndSearchFieldsButNotOrdinaryFields) {
    using Attributes = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        // Filled in order: role, editable, single line, object attributes, container roles and,
        // where given, container class names. The two container lists run in parallel, nearest
        // container first: Chromium's find bar has three panels and three class names, its
        // bookmark dialog five of each.
        FieldDescription field;
        bool expected;
    };
    // Container roles from the field outwards, tool bar last. The row after the one using this
    // list has a single panel instead and still expects true, so recognising the address bar must
    // not depend on a tool bar.
    const std::vector<AtspiRole> urlbar{ATSPI_ROLE_SECTION, ATSPI_ROLE_PANEL, ATSPI_ROLE_TOOL_BAR};
    const std::vector<AtspiRole> chromiumToolbar{ATSPI_ROLE_PANEL, ATSPI_ROLE_TOOL_BAR,
                                                 ATSPI_ROLE_PANEL};
    const std::vector<AtspiRole> page{};  // a page's own field: its page ends the walk
    // The class "Textfield" occurs with both answers: true inside a FindBarView, false under a
    // page section and in the bookmark dialog, so that class must not be enough by itself. A tool
    // bar is not enough either, since the read-only line in one is rejected, while the edit bar
    // role passes without attributes or containers.
    const std::vector<Case> cases{
        {"Firefox's address bar (Ctrl+L, Ctrl+K)",
         {ATSPI_ROLE_COMBO_BOX, true, true,
          Attributes{{"id", "urlbar-input"},
                     {"xml-roles", "combobox"},
                     {"class", "urlbar-input textbox-input"}},
          urlbar},
         true},
        {"Firefox's address bar moved out of its tool bar",
         {ATSPI_ROLE_COMBO_BOX, true, true, Attributes{{"id", "urlbar-input"}}, {ATSPI_ROLE_PANEL}},
         true},
        {"Firefox's find bar",
         {ATSPI_ROLE_ENTRY,
          true,
          true,
          Attributes{{"class", "findbar-textbox"}},
          {ATSPI_ROLE_TOOL_BAR, ATSPI_ROLE_SCROLL_PANE, ATSPI_ROLE_PANEL}},
         true},
        {"Chromium's address bar",
         {ATSPI_ROLE_ENTRY, true, true,
          Attributes{{"class", "OmniboxViewViews"}, {"id", "view_1012"}}, chromiumToolbar},
         true},
        {"Chromium's address bar moved out of its tool bar",
         {ATSPI_ROLE_ENTRY,
          true,
          true,
          Attributes{{"class", "OmniboxViewViews"}},
          {ATSPI_ROLE_PANEL}},
         true},
        {"Chromium's find bar (Ctrl+F, a window of its own)",
         {ATSPI_ROLE_ENTRY,
          true,
          true,
          Attributes{{"class", "Textfield"}, {"id", "view_1029"}},
          {ATSPI_ROLE_PANEL, ATSPI_ROLE_PANEL, ATSPI_ROLE_PANEL},
          {"BoxLayoutView", "FindBarView", "View"}},
         true},
        {"a page's search input",
         {ATSPI_ROLE_ENTRY, true, true, Attributes{{"text-input-type", "search"}}, page},
         true},
        {"a page's address input",
         {ATSPI_ROLE_ENTRY, true, true, Attributes{{"text-input-type", "url"}}, page},
         true},
        {"a page's searchbox",
         {ATSPI_ROLE_ENTRY, true, true, Attributes{{"xml-roles", "searchbox"}}, page},
         true},
        {"an editable text in a tool bar, so named",
         {ATSPI_ROLE_EDITBAR, true, true, {}, {}},
         true},
        {"a page's text input",
         {ATSPI_ROLE_ENTRY, true, true, Attributes{{"text-input-type", "text"}}, page},
         false},
        {"a page's textarea", {ATSPI_ROLE_ENTRY, true, false, {}, {ATSPI_ROLE_SECTION}}, false},
        {"a page's editable area",
         {ATSPI_ROLE_SECTION, true, false, Attributes{{"id", "editor"}}, page},
         false},
        {"a page's line of the class Chromium gives its own fields",
         {ATSPI_ROLE_ENTRY, true, true, Attributes{{"class", "Textfield"}}, {ATSPI_ROLE_SECTION}},
         false},
        {"Chromium's bookmark name field (a dialog of its own)",
         {ATSPI_ROLE_ENTRY,
          true,
          true,
          Attributes{{"class", "Textfield"}},
          {ATSPI_ROLE_PANEL, ATSPI_ROLE_PANEL, ATSPI_ROLE_PANEL, ATSPI_ROLE_PANEL,
           ATSPI_ROLE_PANEL},
          {"LayoutConsensusView", "BoxLayoutView", "BubbleDialogModelHostContentsView",
           "DialogClientView", "NonClientView"}},
         false},
        {"a read-only line in a tool bar",
         {ATSPI_ROLE_TEXT, false, true, {}, {ATSPI_ROLE_TOOL_BAR}},
         false},
        {"a text view under a tool bar's sibling",
         {ATSPI_ROLE_TEXT, true, false, {}, {ATSPI_ROLE_SCROLL_PANE, ATSPI_ROLE_FILLER}},
         false},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ lets the loop continue after a mismatch, so one run reports every failing row,
        // told apart by name.
        EXPECT_EQ(isSearchOrAddress(c.field), c.expected) << c.name;
    }
}
