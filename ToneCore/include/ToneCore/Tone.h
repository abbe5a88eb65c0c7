#pragma once
// Tones (the rewrite styles the user picks), their identifiers, the language-code value used by
// every language setting, and the loader of the built-in tone catalogue.

#include "ToneCore/Result.h"

#include <nlohmann/json.hpp>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tone {

/// A language code such as "en", "pt-br" or "zh_hant". Always lower-cased on creation, so two
/// codes that differ only in case are the same code. JSON form: a bare string.
class LanguageCode {
public:
    explicit LanguageCode(std::string_view code);

    const std::string& rawValue() const { return rawValue_; }

    /// The part before the first "-" or "_" ("pt" for "pt-br"); the whole code without either.
    std::string base() const;

    /// The language's name in English; the code itself when the locale data knows no name.
    std::string englishName() const;

    /// The language's name in its own language; else the English name; else the code.
    std::string nativeName() const;

    /// "en".
    static const LanguageCode& english();

    nlohmann::json toJson() const;
    static Result<LanguageCode, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const LanguageCode&) const = default;
    auto operator<=>(const LanguageCode&) const = default;

private:
    std::string rawValue_;
};

/// A tone's identifier, kept exactly as given (case-sensitive). JSON form: a bare string; a
/// dictionary keyed by ToneID is a JSON object keyed by the raw identifiers.
struct ToneID {
    std::string rawValue;

    nlohmann::json toJson() const { return rawValue; }
    static Result<ToneID, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const ToneID&) const = default;
    auto operator<=>(const ToneID&) const = default;
};

enum class ToneOrigin { builtIn, custom };

std::string_view rawValue(ToneOrigin origin);
std::optional<ToneOrigin> toneOriginFromRawValue(std::string_view raw);

/// A rewrite style. JSON form: an object with all six keys required.
struct Tone {
    ToneID id;
    std::string emoji;
    std::string title;
    /// What the model is asked to do; written after "Transformation to apply: ".
    std::string instruction;
    ToneOrigin origin = ToneOrigin::custom;
    /// A translation: the tone cannot run without a target language.
    bool needsTargetLanguage = false;

    nlohmann::json toJson() const;
    static Result<Tone, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const Tone&) const = default;
};

/// Why the built-in tone catalogue could not be loaded, with the texts of the start-up alert.
struct ToneCatalogError {
    enum class Kind { decodingFailed, unsupportedSchemaVersion, resourceMissing };

    Kind kind = Kind::resourceMissing;
    /// decodingFailed: the decoder's own description (for logs, never shown).
    std::string description;
    /// unsupportedSchemaVersion: the version the file declares.
    std::int64_t version = 0;

    static ToneCatalogError decodingFailed(std::string description);
    static ToneCatalogError unsupportedSchemaVersion(std::int64_t version);
    static ToneCatalogError resourceMissing();

    std::string message() const;
    std::string suggestion() const;

    bool operator==(const ToneCatalogError&) const = default;
};

/// The built-in tones with the error that kept them from loading, if any.
struct ToneCatalogLoad {
    std::vector<Tone> tones;
    std::optional<ToneCatalogError> error;
};

namespace ToneCatalog {

/// builtIn() without failing: the tones, or no tones and the error. Never stops the program.
ToneCatalogLoad loadBuiltIn();

/// "BuiltInTones.json" of the core bundle.
Result<std::vector<Tone>, ToneCatalogError> builtIn();

/// A catalogue file: {"schemaVersion": 1, "tones": [entries]}, entries in menu order.
Result<std::vector<Tone>, ToneCatalogError> load(const std::filesystem::path& file);

}  // namespace ToneCatalog

namespace ToneCore {
inline constexpr std::string_view version = "1";
}

// ---- Dictionaries keyed by ToneID --------------------------------------------------------

namespace detail {

template <class V>
nlohmann::json encodeValue(const V& value) {
    if constexpr (requires { value.toJson(); })
        return value.toJson();
    else
        return nlohmann::json(value);
}

// Whether a plain value of type V may be read from this JSON value without conversion.
template <class V>
bool jsonTypeMatches(const nlohmann::json& json) {
    if constexpr (std::is_same_v<V, bool>)
        return json.is_boolean();
    else if constexpr (std::is_integral_v<V>)
        return json.is_number_integer();
    else if constexpr (std::is_floating_point_v<V>)
        return json.is_number();
    else if constexpr (std::is_convertible_v<V, std::string>)
        return json.is_string();
    else
        return true;
}

template <class V>
Result<V, JsonError> decodeValue(const nlohmann::json& json) {
    if constexpr (requires { V::fromJson(json); }) {
        return V::fromJson(json);
    } else {
        if (!jsonTypeMatches<V>(json))
            return Failure{JsonError{std::string("Unexpected ") + json.type_name() + " value."}};
        try {
            return json.get<V>();
        } catch (const nlohmann::json::exception& error) {
            return Failure{JsonError{error.what()}};
        }
    }
}

}  // namespace detail

/// Encodes a dictionary keyed by ToneID as a JSON object whose member names are the raw ids.
template <class V>
nlohmann::json toneIDMapToJson(const std::map<ToneID, V>& map) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [id, value] : map) object[id.rawValue] = detail::encodeValue(value);
    return object;
}

/// Reads a JSON object into a dictionary keyed by ToneID; every member name becomes an id
/// unchanged. Fails when the value is not an object or any member value does not decode.
template <class V>
Result<std::map<ToneID, V>, JsonError> toneIDMapFromJson(const nlohmann::json& json) {
    if (!json.is_object())
        return Failure{JsonError{std::string("Expected an object keyed by tone ids but found ") +
                                 json.type_name() + "."}};
    std::map<ToneID, V> map;
    for (const auto& [name, value] : json.items()) {
        auto decoded = detail::decodeValue<V>(value);
        if (!decoded.ok())
            return Failure{JsonError{decoded.error().description + " (at " + name + ")"}};
        map.emplace(ToneID{name}, std::move(decoded).value());
    }
    return map;
}

}  // namespace tone

template <>
struct std::hash<tone::LanguageCode> {
    std::size_t operator()(const tone::LanguageCode& code) const noexcept {
        return std::hash<std::string>{}(code.rawValue());
    }
};

template <>
struct std::hash<tone::ToneID> {
    std::size_t operator()(const tone::ToneID& id) const noexcept {
        return std::hash<std::string>{}(id.rawValue);
    }
};

template <>
struct std::hash<tone::Tone> {
    std::size_t operator()(const tone::Tone& tone) const noexcept;
};
