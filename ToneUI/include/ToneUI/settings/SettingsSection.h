#pragma once
// The eight screens of the settings window and the four sidebar groups that hold them. Models
// and Debug are the advanced screens, listed only while advanced settings are shown.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tone {

enum class SettingsSection { general, apps, privacy, provider, models, context, debug, about };

inline constexpr std::array<SettingsSection, 8> allSettingsSections{
    SettingsSection::general,  SettingsSection::apps,   SettingsSection::privacy,
    SettingsSection::provider, SettingsSection::models, SettingsSection::context,
    SettingsSection::debug,    SettingsSection::about};

/// The icon colour of a sidebar row; `secondary` is the palette's secondary text colour.
enum class SectionTint { secondary, blue, indigo, teal, purple, orange, red };

std::string_view rawValue(SettingsSection section);
/// Exact, case-sensitive match.
std::optional<SettingsSection> settingsSectionFromRawValue(std::string_view raw);
std::string_view title(SettingsSection section);
/// The bundled SVG icon's name under ":/settings/icons/".
std::string_view symbolName(SettingsSection section);
SectionTint tint(SettingsSection section);
bool isAdvanced(SettingsSection section);

enum class SettingsSectionGroup { general, rewriting, advanced, app };

inline constexpr std::array<SettingsSectionGroup, 4> allSettingsSectionGroups{
    SettingsSectionGroup::general, SettingsSectionGroup::rewriting, SettingsSectionGroup::advanced,
    SettingsSectionGroup::app};

std::string_view rawValue(SettingsSectionGroup group);
std::optional<SettingsSectionGroup> settingsSectionGroupFromRawValue(std::string_view raw);
/// The group heading; the last group's is the product's name.
std::string_view title(SettingsSectionGroup group);
/// The group's members in display order, without Models and Debug unless `showingHidden`.
std::vector<SettingsSection> sections(SettingsSectionGroup group, bool showingHidden);
/// The groups that keep at least one member for that flag, in declaration order.
std::vector<SettingsSectionGroup> visibleGroups(bool showingHidden);

}  // namespace tone
