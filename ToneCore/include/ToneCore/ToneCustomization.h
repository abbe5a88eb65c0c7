#pragma once
// The user's changes to the tone list (own tones, per-tone replacements, an order, hidden
// tones), and the merge that applies them to the built-in tones.

#include "ToneCore/Result.h"
#include "ToneCore/Tone.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tone {

/// Replacements for a tone's emoji, title or instruction; an absent field changes nothing.
/// JSON form: an object with the optional keys "emoji", "title" and "instruction"; absent
/// fields are left out when writing, and a missing key or null reads as absent.
struct ToneOverride {
    std::optional<std::string> emoji;
    std::optional<std::string> title;
    std::optional<std::string> instruction;

    nlohmann::json toJson() const;
    static Result<ToneOverride, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const ToneOverride&) const = default;
};

/// JSON form: {"customTones": [tones], "overrides": {id: override}, "order": [ids],
/// "hidden": [ids]}, every key required.
struct ToneCustomization {
    /// The user's own tones, shown after the built-in tones.
    std::vector<Tone> customTones;
    /// Replacements per tone, for built-in and custom tones alike.
    std::map<ToneID, ToneOverride> overrides;
    /// The user's order; empty means no order.
    std::vector<ToneID> order;
    /// Tones not shown.
    std::set<ToneID> hidden;

    /// No custom tones, no overrides, no order, nothing hidden.
    static ToneCustomization empty() { return {}; }

    nlohmann::json toJson() const;
    static Result<ToneCustomization, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const ToneCustomization&) const = default;
};

namespace ToneCatalogMerger {

/// The tone list the program shows: built-in then custom tones, hidden ids removed, overrides
/// applied, then the ids of `order` first (in that order) followed by every tone it does not
/// name.
std::vector<Tone> merge(const std::vector<Tone>& builtIn, const ToneCustomization& customization);

}  // namespace ToneCatalogMerger

}  // namespace tone
