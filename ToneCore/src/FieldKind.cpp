/*
 * Sorts a field's accessibility signature into one of four kinds and converts those kinds to and
 * from their string and JSON forms. The conversions share one name table, while the mapper tests
 * role, subrole and identifier in a fixed order and falls back to unknown.
 */
#include "ToneCore/FieldKind.h"

#include <nlohmann/json.hpp>

#include "ToneCore/JsonRead.h"

namespace tone {
namespace {

constexpr jsonread::RawValueTable<FieldKind, 4> kKinds{
    "FieldKind", {"secure", "searchOrAddress", "ordinary", "unknown"}};

}  // namespace

std::string_view rawValue(FieldKind kind) {
    return kKinds.raw(kind);
}

std::optional<FieldKind> fieldKindFromRawValue(std::string_view raw) {
    return kKinds.find(raw);
}

nlohmann::json toJson(FieldKind kind) {
    return kKinds.encode(kind);
}

Result<FieldKind, JsonError> fieldKindFromJson(const nlohmann::json& json) {
    return kKinds.decode(json);
}

const std::set<std::string, std::less<>>& FieldKindMapper::ordinaryRoles() {
    static const std::set<std::string, std::less<>> roles{"AXTextField", "AXTextArea", "AXComboBox",
                                                          "AXStaticText"};
    return roles;
}

const std::set<std::string, std::less<>>& FieldKindMapper::searchIdentifiers() {
    static const std::set<std::string, std::less<>> identifiers;
    return identifiers;
}

FieldKind FieldKindMapper::kind(const std::optional<AXFieldSignature>& signature) {
    if (!signature || !signature->role) return FieldKind::unknown;
    // The secure role is tested before subrole and identifier, so no other trait can turn such a
    // field into a search or ordinary one. An AXTextField with subrole AXSearchField becomes
    // searchOrAddress, because the ordinary roles are tested last.
    if (*signature->role == "AXSecureTextField") return FieldKind::secure;
    if (signature->subrole == "AXSearchField") return FieldKind::searchOrAddress;
    if (signature->identifier && searchIdentifiers().contains(*signature->identifier)) {
        return FieldKind::searchOrAddress;
    }
    if (ordinaryRoles().contains(*signature->role)) return FieldKind::ordinary;
    return FieldKind::unknown;
}

}  // namespace tone
