#pragma once
// Recognising search and address fields from what AT-SPI tells of the focused element and of
// the containers it sits in. Measured: Firefox's address bar is an editable combo box with the
// id "urlbar-input" in the "Navigation" tool bar, and its find bar an entry in a tool bar;
// Chromium's address bar is an entry of class "OmniboxViewViews" in a tool bar, and its find
// bar, a window of its own, an entry of class "Textfield" inside a panel of class
// "FindBarView"; web pages mark their search fields with the input type "search" (and "url"
// for addresses) or the ARIA role "searchbox". Accessible names are translated, so they are
// not relied on.

#include "AtspiSupport.h"

#include <map>
#include <string>
#include <vector>

namespace tone::atspi {

/// What the search recognition reads of an element.
struct FieldDescription {
    AtspiRole role = ATSPI_ROLE_INVALID;
    bool editable = false;
    bool singleLine = false;
    /// The object attributes the recognition looks at ("xml-roles", "text-input-type", "id",
    /// "class"), where present.
    std::map<std::string, std::string> attributes;
    /// The roles of the containers from the parent up to the first document or window (not
    /// included), nearest first.
    std::vector<AtspiRole> containers;
    /// The "class" attributes of those containers that have one, nearest first. Read only for
    /// a Chromium text field (class "Textfield"): one more call per container, and no other
    /// field is judged by them.
    std::vector<std::string> containerClasses{};
};

FieldDescription describeField(AtspiAccessible* object);

/// True for a search field, an address bar or a browser's find bar.
bool isSearchOrAddress(const FieldDescription& field);

}  // namespace tone::atspi
