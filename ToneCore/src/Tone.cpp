/*
 * Converts tones to and from JSON, words the catalog errors for the user and hashes tones. The
 * readers in jsonread do the field work, and the fromJson functions run them inside decodeStrict
 * to hand back a Result. Reading is split so that a catalog entry, which has fewer required fields
 * than a saved tone, can reuse readToneText.
 */
#include "ToneCore/Tone.h"

#include "CoreReaders.h"
#include "ToneCore/JsonRead.h"

namespace tone {

namespace {

// These strings are the stored spelling of an origin, used for both writing and reading, so
// changing one would stop tones saved with the old spelling from being read.
constexpr jsonread::RawValueTable<ToneOrigin, 2> kOrigins{"ToneOrigin", {"builtIn", "custom"}};

}  // namespace

std::string_view rawValue(ToneOrigin origin) {
    return kOrigins.raw(origin);
}

std::optional<ToneOrigin> toneOriginFromRawValue(std::string_view raw) {
    return kOrigins.find(raw);
}

Result<ToneID, JsonError> ToneID::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<ToneID>([&] { return jsonread::readToneID(json); });
}

nlohmann::json Tone::toJson() const {
    return {{"id", id.rawValue},
            {"emoji", emoji},
            {"title", title},
            {"instruction", instruction},
            {"origin", rawValue(origin)},
            {"needsTargetLanguage", needsTargetLanguage}};
}

Result<Tone, JsonError> Tone::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<Tone>([&] { return jsonread::readTone(json); });
}

namespace jsonread {

ToneID readToneID(const nlohmann::json& json) {
    return ToneID{string(json)};
}

// Leaves origin and needsTargetLanguage as a new Tone has them, so the caller must set both. It
// does not check for an object itself; readTone does that before calling.
Tone readToneText(const nlohmann::json& json) {
    Tone tone;
    tone.id = ToneID{stringAt(json, "id")};
    tone.emoji = stringAt(json, "emoji");
    tone.title = stringAt(json, "title");
    tone.instruction = stringAt(json, "instruction");
    return tone;
}

Tone readTone(const nlohmann::json& json) {
    expectObject(json, "a tone object");
    Tone tone = readToneText(json);
    tone.origin = kOrigins.readAt(json, "origin");
    tone.needsTargetLanguage = booleanAt(json, "needsTargetLanguage");
    return tone;
}

}  // namespace jsonread

ToneCatalogError ToneCatalogError::decodingFailed(std::string description) {
    return {Kind::decodingFailed, std::move(description), 0};
}

ToneCatalogError ToneCatalogError::unsupportedSchemaVersion(std::int64_t version) {
    return {Kind::unsupportedSchemaVersion, {}, version};
}

ToneCatalogError ToneCatalogError::resourceMissing() {
    return {Kind::resourceMissing, {}, 0};
}

std::string ToneCatalogError::message() const {
    switch (kind) {
        case Kind::unsupportedSchemaVersion:
            return "Quorvel's tone catalog is version " + std::to_string(version) +
                   ", which this build doesn't understand.";
        case Kind::resourceMissing:
            return "Quorvel couldn't find its built-in tones.";
        case Kind::decodingFailed:
            // Leaves the switch for the general text below. The decoding description is not part
            // of what the user reads.
            break;
    }
    return "Quorvel couldn't read its built-in tones.";
}

std::string ToneCatalogError::suggestion() const {
    if (kind == Kind::unsupportedSchemaVersion)
        return "Update Quorvel. Your own custom tones are unaffected.";
    return "Reinstall Quorvel. Your own custom tones are unaffected.";
}

}  // namespace tone

// Equal tones must hash alike, so a field may be mixed in here only if equality compares it too.
std::size_t std::hash<tone::Tone>::operator()(const tone::Tone& tone) const noexcept {
    std::size_t seed = std::hash<tone::ToneID>{}(tone.id);
    const auto mix = [&](std::size_t value) {
        // The shifts of the running seed make the result depend on order, so swapping the emoji
        // and title texts normally gives a different hash.
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<std::string>{}(tone.emoji));
    mix(std::hash<std::string>{}(tone.title));
    mix(std::hash<std::string>{}(tone.instruction));
    mix(std::hash<int>{}(int(tone.origin)));
    mix(std::hash<bool>{}(tone.needsTargetLanguage));
    return seed;
}
