/*
 * Saves the user's changes to the tones as JSON and merges them with the built-in list. A merge
 * first drops hidden tones, then applies overrides to the copies that remain, and finally arranges
 * them by the saved order. Tones are matched by id throughout, and the input lists are left
 * unchanged.
 */
#include "ToneCore/ToneCustomization.h"

#include "CoreReaders.h"
#include "ToneCore/JsonRead.h"

#include <unordered_map>
#include <unordered_set>

namespace tone {
namespace {

nlohmann::json idList(const auto& ids) {
    nlohmann::json list = nlohmann::json::array();
    for (const ToneID& id : ids) list.push_back(id.rawValue);
    return list;
}

}  // namespace

// Only fields that are set are written, so an absent key means "keep the tone's own value", while
// an empty string is a real replacement.
nlohmann::json ToneOverride::toJson() const {
    nlohmann::json object = nlohmann::json::object();
    if (emoji) object["emoji"] = *emoji;
    if (title) object["title"] = *title;
    if (instruction) object["instruction"] = *instruction;
    return object;
}

Result<ToneOverride, JsonError> ToneOverride::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<ToneOverride>([&] { return jsonread::readToneOverride(json); });
}

nlohmann::json ToneCustomization::toJson() const {
    nlohmann::json tones = nlohmann::json::array();
    for (const auto& tone : customTones) tones.push_back(tone.toJson());
    return {{"customTones", tones},
            {"overrides", toneIDMapToJson(overrides)},
            {"order", idList(order)},
            {"hidden", idList(hidden)}};
}

Result<ToneCustomization, JsonError> ToneCustomization::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<ToneCustomization>([&] {
        using namespace jsonread;
        expectObject(json, "a tone customization object");
        ToneCustomization customization;
        customization.customTones = arrayAt(json, "customTones", readTone);
        const nlohmann::json& overrides = required(json, "overrides");
        nested("overrides", [&] {
            expectObject(overrides, "an object keyed by tone ids");
            for (const auto& item : overrides.items()) {
                const nlohmann::json& value = item.value();
                customization.overrides.emplace(
                    ToneID{item.key()}, nested(item.key(), [&] { return readToneOverride(value); }));
            }
        });
        customization.order = arrayAt(json, "order", readToneID);
        // Hidden ids go into a set, so an id repeated in the JSON list is kept once.
        for (auto& id : arrayAt(json, "hidden", readToneID)) customization.hidden.insert(id);
        return customization;
    });
}

namespace jsonread {

ToneOverride readToneOverride(const nlohmann::json& json) {
    expectObject(json, "a tone override object");
    return ToneOverride{optionalStringAt(json, "emoji"), optionalStringAt(json, "title"),
                        optionalStringAt(json, "instruction")};
}

}  // namespace jsonread

namespace ToneCatalogMerger {
namespace {

std::vector<Tone> visibleTones(const std::vector<Tone>& builtIn,
                               const ToneCustomization& customization) {
    std::vector<Tone> tones;
    tones.reserve(builtIn.size() + customization.customTones.size());
    // Built-in tones come before custom ones, which is the final sequence when no order is saved.
    for (const auto* list : {&builtIn, &customization.customTones})
        for (const auto& tone : *list)
            if (!customization.hidden.contains(tone.id)) tones.push_back(tone);
    return tones;
}

void applyOverride(Tone& tone, const ToneOverride& change) {
    // The id, origin and target-language flag have no override, so a changed tone keeps its
    // identity and can still be found by the ordering step.
    if (change.emoji) tone.emoji = *change.emoji;
    if (change.title) tone.title = *change.title;
    if (change.instruction) tone.instruction = *change.instruction;
}

// Puts the tones named in order first and the others after them. For tones a, b, c and order c, x,
// a the result is c, a, b: the unknown id x is skipped, so an order that names a hidden or deleted
// tone still works.
std::vector<Tone> ordered(const std::vector<Tone>& tones, const std::vector<ToneID>& order) {
    std::unordered_map<ToneID, const Tone*> byID;
    // The map points into tones, which must therefore stay unchanged until the result is built.
    for (const auto& tone : tones) byID[tone.id] = &tone;  // the last of a repeated id wins
    std::vector<Tone> result;
    std::unordered_set<ToneID> placed;
    for (const auto& id : order) {
        const auto found = byID.find(id);
        if (found == byID.end()) continue;
        result.push_back(*found->second);
        placed.insert(id);
    }
    // Tones the order does not name keep their relative sequence, so a newly added tone shows up
    // at the end instead of vanishing. A tone whose id was placed is skipped, including earlier
    // ones with the same id.
    for (const auto& tone : tones)
        if (!placed.contains(tone.id)) result.push_back(tone);
    return result;
}

}  // namespace

std::vector<Tone> merge(const std::vector<Tone>& builtIn, const ToneCustomization& customization) {
    std::vector<Tone> tones = visibleTones(builtIn, customization);
    for (auto& tone : tones) {
        const auto change = customization.overrides.find(tone.id);
        if (change != customization.overrides.end()) applyOverride(tone, change->second);
    }
    // An empty order would leave the sequence as it is, so the lookup tables are not built.
    if (customization.order.empty()) return tones;
    return ordered(tones, customization.order);
}

}  // namespace ToneCatalogMerger

}  // namespace tone
