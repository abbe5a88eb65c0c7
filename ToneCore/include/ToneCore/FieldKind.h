#pragma once
// Where a selection lives: the kind of the focused text field, the application it belongs to,
// the raw accessibility description of the focused element, and the classifier between them.
// The role strings are the accessibility vocabulary the signature is written in ("AXTextField",
// "AXSecureTextField", "AXSearchField"); the desktop accessibility layer maps its own roles
// onto them.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ToneCore/Result.h"

namespace tone {

enum class FieldKind { secure, searchOrAddress, ordinary, unknown };

inline constexpr std::array<FieldKind, 4> allFieldKinds{
    FieldKind::secure, FieldKind::searchOrAddress, FieldKind::ordinary, FieldKind::unknown};

std::string_view rawValue(FieldKind kind);
/// Exact, case-sensitive: "Secure" gives nothing.
std::optional<FieldKind> fieldKindFromRawValue(std::string_view raw);
nlohmann::json toJson(FieldKind kind);
Result<FieldKind, JsonError> fieldKindFromJson(const nlohmann::json& json);

/// The application of a selection (absent when unknown) and the kind of its focused field.
struct SelectionOrigin {
    std::optional<std::string> bundleID;
    FieldKind field = FieldKind::unknown;

    bool operator==(const SelectionOrigin&) const = default;
};

/// Role, subrole and identifier of the focused element; each absent when not carried.
struct AXFieldSignature {
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    std::optional<std::string> identifier;

    bool operator==(const AXFieldSignature&) const = default;
};

struct FieldKindMapper {
    /// "AXTextField", "AXTextArea", "AXComboBox", "AXStaticText".
    static const std::set<std::string, std::less<>>& ordinaryRoles();
    /// Identifiers that mark a search or address field. Empty: the subrole alone decides.
    static const std::set<std::string, std::less<>>& searchIdentifiers();

    /// Pure and total: secure first, then search subrole or identifier, then the ordinary
    /// roles; everything else (or no signature, or no role) is unknown.
    static FieldKind kind(const std::optional<AXFieldSignature>& signature);
};

}  // namespace tone
