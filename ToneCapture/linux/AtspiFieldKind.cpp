#include "AtspiFieldKind.h"

#include <algorithm>

namespace tone::atspi {

namespace {

constexpr int maxContainers = 12;
// Chromium's own text fields (views::Textfield); the find bar's is known by its container.
constexpr const char* chromiumTextField = "Textfield";
constexpr const char* chromiumFindBar = "FindBarView";

// Where a field's own surroundings end: the page or document it is part of, or its window.
bool endsSurroundings(AtspiRole role) {
    switch (role) {
        case ATSPI_ROLE_DOCUMENT_WEB:
        case ATSPI_ROLE_DOCUMENT_FRAME:
        case ATSPI_ROLE_DOCUMENT_TEXT:
        case ATSPI_ROLE_DOCUMENT_EMAIL:
        case ATSPI_ROLE_DOCUMENT_SPREADSHEET:
        case ATSPI_ROLE_DOCUMENT_PRESENTATION:
        case ATSPI_ROLE_FRAME:
        case ATSPI_ROLE_WINDOW:
        case ATSPI_ROLE_DIALOG:
        case ATSPI_ROLE_APPLICATION:
            return true;
        default:
            return false;
    }
}

std::string attribute(const FieldDescription& field, const char* name) {
    const auto found = field.attributes.find(name);
    return found == field.attributes.end() ? std::string() : found->second;
}

std::string classOf(AtspiAccessible* object) {
    ErrorHolder error;
    GHashTable* attributes = atspi_accessible_get_attributes(object, error.out());
    if (!attributes) return {};
    const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, "class"));
    std::string result = value ? value : "";
    g_hash_table_unref(attributes);
    return result;
}

}  // namespace

FieldDescription describeField(AtspiAccessible* object) {
    FieldDescription field;
    ErrorHolder roleError;
    field.role = atspi_accessible_get_role(object, roleError.out());
    field.editable = hasState(object, ATSPI_STATE_EDITABLE);
    field.singleLine = hasState(object, ATSPI_STATE_SINGLE_LINE);
    ErrorHolder error;
    if (GHashTable* attributes = atspi_accessible_get_attributes(object, error.out())) {
        for (const char* name : {"xml-roles", "text-input-type", "id", "class"}) {
            if (const auto* value =
                    static_cast<const char*>(g_hash_table_lookup(attributes, name))) {
                field.attributes.emplace(name, value);
            }
        }
        g_hash_table_unref(attributes);
    }
    const bool readClasses = attribute(field, "class") == chromiumTextField;
    Owned<AtspiAccessible> node(static_cast<AtspiAccessible*>(g_object_ref(object)));
    for (int depth = 0; depth < maxContainers; ++depth) {
        ErrorHolder parentError;
        Owned<AtspiAccessible> parent(atspi_accessible_get_parent(node.get(), parentError.out()));
        if (!parent) break;
        ErrorHolder parentRoleError;
        const AtspiRole role = atspi_accessible_get_role(parent.get(), parentRoleError.out());
        if (parentRoleError.error || endsSurroundings(role)) break;
        field.containers.push_back(role);
        if (readClasses) {
            if (std::string name = classOf(parent.get()); !name.empty())
                field.containerClasses.push_back(std::move(name));
        }
        node = std::move(parent);
    }
    return field;
}

bool isSearchOrAddress(const FieldDescription& field) {
    // Web content: <input type="search">, <input type="url">, role="searchbox".
    const std::string inputType = attribute(field, "text-input-type");
    if (inputType == "search" || inputType == "url") return true;
    if (attribute(field, "xml-roles").find("searchbox") != std::string::npos) return true;
    // The browsers' own address bars, by identifiers that no translation changes.
    if (attribute(field, "id") == "urlbar-input") return true;
    if (attribute(field, "class") == "OmniboxViewViews") return true;
    // Chromium's find bar is a window of its own, with no tool bar around its field.
    if (attribute(field, "class") == chromiumTextField &&
        std::find(field.containerClasses.begin(), field.containerClasses.end(), chromiumFindBar) !=
            field.containerClasses.end())
        return true;
    // A line of editable text in a tool bar: an address bar, a search or a find field.
    if (field.role == ATSPI_ROLE_EDITBAR) return true;
    const bool toolBar = std::find(field.containers.begin(), field.containers.end(),
                                   ATSPI_ROLE_TOOL_BAR) != field.containers.end();
    return field.editable && field.singleLine && toolBar;
}

}  // namespace tone::atspi
