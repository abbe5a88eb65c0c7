#pragma once
// Pure rules of the settings panes: the Provider pane's readiness and its banner action, the
// Models and Context pickers, the Context pane's decision and note, and the General pane's
// derived lists and addressee limit.

#include "ToneCore/ContextDecision.h"
#include "ToneCore/ModelSource.h"
#include "ToneCore/Role.h"
#include "ToneCore/Tone.h"
#include "ToneEngine/CLIProbe.h"
#include "ToneEngine/ProviderReadiness.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tone {

/// What the readiness banner's button does.
struct BannerAction {
    enum class Kind { focusKeyField, reloadKey, recheckAgent, openAccessibilitySettings };
    Kind kind = Kind::openAccessibilitySettings;
    std::optional<CloudVendor> cloudVendor;
    std::optional<CLIVendor> cliVendor;

    bool operator==(const BannerAction&) const = default;
};

namespace ProviderPaneLogic {
/// `checking` until the first Accessibility reading, else the primary source judged from the
/// window's own key states and agent states.
ProviderReadiness readiness(
    bool accessibilityChecked, bool accessibilityGranted, ModelSource primary,
    const std::function<ProviderReadiness::KeyState(CloudVendor)>& keyState,
    const std::function<std::optional<CLISignInStatus>(CLIVendor)>& cliStatus);
/// None for `checking` and `ready`.
std::optional<BannerAction> bannerAction(const ProviderReadiness& readiness);
/// "Nothing" first, then every source but the primary.
std::vector<std::optional<ModelSource>> fallbackChoices(ModelSource primary);
/// The form section title of a chosen engine; none for the on-device engine and no engine.
std::optional<std::string> sourceSectionTitle(std::optional<ModelSource> source, bool isFallback);
}  // namespace ProviderPaneLogic

namespace ModelsPaneLogic {
/// The picker's selection: the stored id when catalogued, else the default model.
std::string selection(ModelSource source, const std::string& storedOrDefault);
/// The hint of the catalogued option with that id, or "".
std::string hint(ModelSource source, const std::string& storedOrDefault);
}  // namespace ModelsPaneLogic

namespace ContextPaneLogic {
ContextDecision decision(bool contextEnabled, bool screenRecordingGranted, ModelSource primary,
                         const std::optional<std::string>& storedContextModel, bool hasKey);
std::optional<std::string> note(ContextDecision decision, ModelSource primary, bool hasKey);
/// The picker's selection: the stored model (else the default picture reader) when
/// catalogued, else the primary's default rewrite model.
std::string modelSelection(ModelSource primary, const std::optional<std::string>& stored);
/// What the switch does; it points at the model picker only while one is shown below it.
std::string explanation(bool modelPickerShown);
inline constexpr std::string_view anthropicOnlyNote =
    "The picture reader only works with the Anthropic API today. Choose it as your rewrite "
    "source, in Provider, to use this.";
}  // namespace ContextPaneLogic

namespace GeneralPaneLogic {
/// The tones named by the favourites, in their order; the first tone of an id wins.
std::vector<Tone> favoriteTones(const std::vector<ToneID>& favorites,
                                const std::vector<Tone>& tones);
/// The tones not among the favourites, in the tone list's order.
std::vector<Tone> addableTones(const std::vector<ToneID>& favorites,
                               const std::vector<Tone>& tones);
/// More than 3 favourites that name a listed role: every switch that is off is disabled.
/// Ids that name no listed role (a removed own addressee) do not count.
bool isRoleLimitReached(const std::vector<RoleID>& favorites, const std::vector<Role>& roles);
/// Turns a role on (appended once) or off (every occurrence removed).
std::vector<RoleID> settingFavoriteRole(const std::vector<RoleID>& favorites, const RoleID& role,
                                        bool isOn);
inline constexpr std::string_view menuLimitNotice =
    "The menu draws at most 8 rewrite rows from these two lists together. Whatever falls past "
    "that — a tone or a language — does not appear.";
}  // namespace GeneralPaneLogic

}  // namespace tone
