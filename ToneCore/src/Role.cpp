/*
 * Converts roles to and from JSON, loads the built-in catalogue from a bundled file, and words the
 * errors for a catalogue that cannot be used. Stored roles and catalogue entries share
 * readRoleText for their common fields and differ in where the origin comes from: the JSON for a
 * stored role, a constant for a catalogue entry. builtIn picks the bundle's file and goes through
 * load, and loadBuiltIn wraps builtIn.
 */
#include "ToneCore/Role.h"

#include "ToneCore/Bundle.h"

#include "CatalogFile.h"
#include "CoreReaders.h"
#include "ToneCore/JsonRead.h"

namespace tone {

namespace {

constexpr jsonread::RawValueTable<RoleOrigin, 2> kOrigins{"RoleOrigin", {"builtIn", "custom"}};

}  // namespace

std::string_view rawValue(RoleOrigin origin) {
    return kOrigins.raw(origin);
}

std::optional<RoleOrigin> roleOriginFromRawValue(std::string_view raw) {
    return kOrigins.find(raw);
}

Result<RoleID, JsonError> RoleID::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<RoleID>([&] { return RoleID{jsonread::string(json)}; });
}

// Writes the same four keys that readRole reads, so a new field has to be added on both sides.
nlohmann::json Role::toJson() const {
    return {{"id", id.rawValue},
            {"title", title},
            {"instruction", instruction},
            {"origin", rawValue(origin)}};
}

Result<Role, JsonError> Role::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<Role>([&] { return jsonread::readRole(json); });
}

namespace jsonread {

// Takes no origin from the JSON, so each caller must set it on the returned role.
Role readRoleText(const nlohmann::json& json) {
    Role role;
    role.id = RoleID{stringAt(json, "id")};
    role.title = stringAt(json, "title");
    role.instruction = stringAt(json, "instruction");
    return role;
}

Role readRole(const nlohmann::json& json) {
    expectObject(json, "a role object");
    Role role = readRoleText(json);
    role.origin = kOrigins.readAt(json, "origin");
    return role;
}

}  // namespace jsonread

RoleCatalogError RoleCatalogError::decodingFailed(std::string description) {
    return {Kind::decodingFailed, std::move(description), 0};
}

RoleCatalogError RoleCatalogError::unsupportedSchemaVersion(std::int64_t version) {
    return {Kind::unsupportedSchemaVersion, {}, version};
}

RoleCatalogError RoleCatalogError::resourceMissing() {
    return {Kind::resourceMissing, {}, 0};
}

std::string RoleCatalogError::message() const {
    switch (kind) {
        case Kind::unsupportedSchemaVersion:
            return "Quorvel's role catalogue is version " + std::to_string(version) +
                   ", which this build doesn't understand.";
        case Kind::resourceMissing:
            return "Quorvel couldn't find its built-in roles.";
        case Kind::decodingFailed:
            // A decoding failure uses the closing text below, which leaves out the stored
            // description.
            break;
    }
    return "Quorvel couldn't read its built-in roles.";
}

std::string RoleCatalogError::suggestion() const {
    // Only a version mismatch is answered with an update; the other kinds share the reinstall
    // advice.
    if (kind == Kind::unsupportedSchemaVersion)
        return "Update Quorvel. Your own roles are unaffected.";
    return "Reinstall Quorvel. Your own roles are unaffected, and rewrites still work without one.";
}

namespace RoleCatalog {
namespace {

// One entry of the catalogue file: every catalogue role is built in.
Role readEntry(const nlohmann::json& json) {
    using namespace jsonread;
    expectObject(json, "a role entry");
    Role role = readRoleText(json);
    // Assigned without looking at the JSON, so an "origin" key in the file has no effect.
    role.origin = RoleOrigin::builtIn;
    return role;
}

}  // namespace

Result<std::vector<Role>, RoleCatalogError> load(const std::filesystem::path& file) {
    return catalog::load<RoleCatalogError>(file, "roles", readEntry);
}

Result<std::vector<Role>, RoleCatalogError> builtIn() {
    return load(coreBundle() / "BuiltInRoles.json");
}

RoleCatalogLoad loadBuiltIn() {
    return catalog::loadWithoutFailing<RoleCatalogLoad>([] { return builtIn(); });
}

}  // namespace RoleCatalog

}  // namespace tone

// Equal roles must hash alike, so a field that equality ignores must not be mixed in.
std::size_t std::hash<tone::Role>::operator()(const tone::Role& role) const noexcept {
    std::size_t seed = std::hash<tone::RoleID>{}(role.id);
    const auto mix = [&](std::size_t value) {
        // The shifts read the seed as it was before this step, which makes the result depend on
        // the order of the fields: swapping title and instruction normally gives another hash.
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<std::string>{}(role.title));
    mix(std::hash<std::string>{}(role.instruction));
    mix(std::hash<int>{}(int(role.origin)));
    return seed;
}
