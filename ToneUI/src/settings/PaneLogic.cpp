/*
 * Holds the decisions behind the settings panes as functions without stored state: they take
 * settings, permissions and lookups as arguments and return what to show. The provider part turns
 * the chosen source into a readiness and that readiness into a banner action. The model and
 * context parts choose selections, hints and notes, and the general part filters and edits
 * favorites. Callers get new values back, and the lists passed in stay unchanged.
 */
#include "ToneUI/settings/PaneLogic.h"

#include "ToneUI/settings/SettingsCopy.h"

#include <algorithm>
#include <map>
#include <set>

namespace tone {

namespace ProviderPaneLogic {

ProviderReadiness readiness(
    bool accessibilityChecked, bool accessibilityGranted, ModelSource primary,
    const std::function<ProviderReadiness::KeyState(CloudVendor)>& keyState,
    const std::function<std::optional<CLISignInStatus>(CLIVendor)>& cliStatus) {
    // Until the permission has been checked, the answer is "checking" and neither lookup is
    // called.
    if (!accessibilityChecked) return ProviderReadiness::checking();
    const auto vendor = cloudVendor(primary);
    const auto agent = cliVendor(primary);
    // Each lookup runs just when the source has a vendor of that kind; otherwise an absent key or
    // an empty sign-in status is passed.
    return ProviderReadiness::evaluate(
        primary, accessibilityGranted,
        vendor ? keyState(*vendor) : ProviderReadiness::KeyState::absent,
        agent ? cliStatus(*agent) : std::nullopt);
}

// Problems with the same remedy share an action. The vendor goes along where the action concerns
// one key or one command-line agent, and states with nothing to do give no action.
std::optional<BannerAction> bannerAction(const ProviderReadiness& readiness) {
    using K = ProviderReadiness::Kind;
    using A = BannerAction::Kind;
    switch (readiness.kind) {
        case K::needsKey:
        case K::malformedKey:
            return BannerAction{A::focusKeyField, readiness.cloudVendor, {}};
        case K::keychainUnreadable:
            return BannerAction{A::reloadKey, readiness.cloudVendor, {}};
        case K::needsSignIn:
        case K::cliMissing:
        case K::cliBroken:
            return BannerAction{A::recheckAgent, {}, readiness.cliVendor};
        case K::needsAccessibility:
            return BannerAction{A::openAccessibilitySettings, {}, {}};
        case K::checking:
        case K::ready:
            return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::optional<ModelSource>> fallbackChoices(ModelSource primary) {
    // The leading empty entry stands for having no fallback. The primary source is left out below,
    // so it cannot be its own fallback.
    std::vector<std::optional<ModelSource>> choices{std::nullopt};
    for (ModelSource source : selectableModelSources())
        if (source != primary) choices.emplace_back(source);
    return choices;
}

std::optional<std::string> sourceSectionTitle(std::optional<ModelSource> source, bool isFallback) {
    // No source and the on-device source both go without a section title.
    if (!source || *source == ModelSource::onDevice) return std::nullopt;
    return ModelSourceCopy::sourceLabel(*source, isFallback);
}

}  // namespace ProviderPaneLogic

namespace ModelsPaneLogic {

std::string selection(ModelSource source, const std::string& storedOrDefault) {
    return ModelPicker::model(storedOrDefault, source);
}

std::string hint(ModelSource source, const std::string& storedOrDefault) {
    auto option = ModelCatalog::option(storedOrDefault, source);
    // A model that the catalogue does not list for this source gives an empty hint.
    return option ? option->hint : std::string();
}

}  // namespace ModelsPaneLogic

namespace ContextPaneLogic {

ContextDecision decision(bool contextEnabled, bool screenRecordingGranted, ModelSource primary,
                         const std::optional<std::string>& storedContextModel, bool hasKey) {
    SourceModels models;
    if (storedContextModel) models.set(ModelSource::anthropic, storedContextModel);
    const auto model = models.contextModel(primary);
    // The filter decision is fixed to allowed, so the result depends on the settings, the
    // permission and the key, not on a particular app. The view passed for the model points into
    // the local above, which outlives the call.
    return evaluateContextDecision(contextEnabled, FilterDecision::allowed, screenRecordingGranted,
                                   model ? std::optional<std::string_view>(*model) : std::nullopt,
                                   hasKey);
}

std::optional<std::string> note(ContextDecision decision, ModelSource primary, bool hasKey) {
    return ContextCopy::pictureNote(decision, supportsConversationContext(primary), hasKey);
}

std::string modelSelection(ModelSource primary, const std::optional<std::string>& stored) {
    // With nothing stored, the source's default context model is tried first. A name the catalogue
    // lacks for this source, stored or default, is replaced by the source's general default model.
    const std::string model = stored.value_or(std::string(defaultContextModel(primary)));
    if (ModelCatalog::contains(model, primary)) return model;
    return std::string(defaultModel(primary));
}

std::string explanation(bool modelPickerShown) {
    return std::string("Quorvel will take a picture of the frontmost window and ") +
           (modelPickerShown ? "send it to the model below" : "have the Anthropic API read it") +
           ", so a rewrite knows what it is replying to.";
}

}  // namespace ContextPaneLogic

namespace GeneralPaneLogic {

// The result follows the order of the favorites, not of the tones. Identifiers without a matching
// tone are skipped, and a favorite listed twice appears twice.
std::vector<Tone> favoriteTones(const std::vector<ToneID>& favorites,
                                const std::vector<Tone>& tones) {
    std::map<ToneID, const Tone*> byID;
    // Stores pointers into the caller's vector, valid for the length of this call. If two tones
    // share an identifier, emplace keeps the first.
    for (const Tone& tone : tones) byID.emplace(tone.id, &tone);
    std::vector<Tone> out;
    for (const ToneID& id : favorites)
        if (auto it = byID.find(id); it != byID.end()) out.push_back(*it->second);
    return out;
}

// The complement of favoriteTones(), in the order of the tones.
std::vector<Tone> addableTones(const std::vector<ToneID>& favorites,
                               const std::vector<Tone>& tones) {
    const std::set<ToneID> chosen(favorites.begin(), favorites.end());
    std::vector<Tone> out;
    for (const Tone& tone : tones)
        if (!chosen.contains(tone.id)) out.push_back(tone);
    return out;
}

// Counts distinct favorites that still name an existing role. Favorites a, a, b and x with roles
// a, b and c count as 2, since the repeat and the unknown x are ignored.
bool isRoleLimitReached(const std::vector<RoleID>& favorites, const std::vector<Role>& roles) {
    std::set<RoleID> listed;
    for (const Role& role : roles) listed.insert(role.id);
    const std::set<RoleID> counted(favorites.begin(), favorites.end());
    long named = 0;
    for (const RoleID& id : counted)
        if (listed.contains(id)) ++named;
    // Three named roles give false; the fourth makes it true.
    return named > 3;
}

std::vector<RoleID> settingFavoriteRole(const std::vector<RoleID>& favorites, const RoleID& role,
                                        bool isOn) {
    std::vector<RoleID> out = favorites;
    if (isOn) {
        // Turning on a role that is already listed changes nothing, so its position stays and no
        // duplicate appears.
        if (std::find(out.begin(), out.end(), role) == out.end()) out.push_back(role);
    } else {
        // Removes every occurrence, and does nothing when the role is not listed.
        std::erase(out, role);
    }
    return out;
}

}  // namespace GeneralPaneLogic

}  // namespace tone
