#pragma once
// Roles: the addressee a rewrite is written for, and the loader of the built-in role catalogue.

#include "ToneCore/Result.h"

#include <nlohmann/json.hpp>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tone {

/// A role's identifier, kept exactly as given (case-sensitive). JSON form: a bare string.
struct RoleID {
    std::string rawValue;

    nlohmann::json toJson() const { return rawValue; }
    static Result<RoleID, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const RoleID&) const = default;
    auto operator<=>(const RoleID&) const = default;
};

enum class RoleOrigin { builtIn, custom };

std::string_view rawValue(RoleOrigin origin);
std::optional<RoleOrigin> roleOriginFromRawValue(std::string_view raw);

/// An addressee. JSON form (custom roles in the settings): {"id", "title", "instruction",
/// "origin"}, all required.
struct Role {
    RoleID id;
    std::string title;
    /// Describes the addressee to the model.
    std::string instruction;
    RoleOrigin origin = RoleOrigin::custom;

    nlohmann::json toJson() const;
    static Result<Role, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const Role&) const = default;
};

/// Why the built-in role catalogue could not be loaded. Never shown at start-up; the program
/// then simply has no built-in roles.
struct RoleCatalogError {
    enum class Kind { decodingFailed, unsupportedSchemaVersion, resourceMissing };

    Kind kind = Kind::resourceMissing;
    /// decodingFailed: the decoder's own description.
    std::string description;
    /// unsupportedSchemaVersion: the version the file declares.
    std::int64_t version = 0;

    static RoleCatalogError decodingFailed(std::string description);
    static RoleCatalogError unsupportedSchemaVersion(std::int64_t version);
    static RoleCatalogError resourceMissing();

    std::string message() const;
    std::string suggestion() const;

    bool operator==(const RoleCatalogError&) const = default;
};

/// The built-in roles with the error that kept them from loading, if any.
struct RoleCatalogLoad {
    std::vector<Role> roles;
    std::optional<RoleCatalogError> error;
};

namespace RoleCatalog {

/// builtIn() without failing: the roles, or no roles and the error.
RoleCatalogLoad loadBuiltIn();

/// "BuiltInRoles.json" of the core bundle.
Result<std::vector<Role>, RoleCatalogError> builtIn();

/// A catalogue file: {"schemaVersion": 1, "roles": [{"id", "title", "instruction"}]}.
Result<std::vector<Role>, RoleCatalogError> load(const std::filesystem::path& file);

}  // namespace RoleCatalog

}  // namespace tone

template <>
struct std::hash<tone::RoleID> {
    std::size_t operator()(const tone::RoleID& id) const noexcept {
        return std::hash<std::string>{}(id.rawValue);
    }
};

template <>
struct std::hash<tone::Role> {
    std::size_t operator()(const tone::Role& role) const noexcept;
};
