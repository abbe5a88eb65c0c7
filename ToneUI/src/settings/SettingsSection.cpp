/*
 * Defines the fixed text, icons, tints and grouping of the settings sections. Two tables hold the
 * data, and the lookups index them by enum value, so table order is part of the contract.
 * Filtering works on top: sections leaves out the advanced entries of a group unless asked for
 * them, and visibleGroups leaves out groups with nothing left.
 */
#include "ToneUI/settings/SettingsSection.h"

#include <cstddef>

namespace tone {
namespace {

struct SectionRow {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    SectionTint tint;
};

// Rows must stand in the order of the SettingsSection values. A missing row would still compile
// and leave an empty one at the end.
constexpr std::array<SectionRow, 8> kSections{{
    {"general", "General", "gearshape", SectionTint::secondary},
    {"apps", "Apps", "macwindow", SectionTint::blue},
    {"privacy", "Privacy", "hand.raised", SectionTint::indigo},
    {"provider", "Provider", "cloud", SectionTint::teal},
    {"models", "Models", "cpu", SectionTint::purple},
    {"context", "Context", "text.bubble", SectionTint::orange},
    {"debug", "Debug", "ladybug", SectionTint::red},
    {"about", "About", "info.circle", SectionTint::blue},
}};

// at() throws std::out_of_range for a value beyond the table instead of reading past it.
const SectionRow& row(SettingsSection section) {
    return kSections.at(static_cast<std::size_t>(section));
}

struct GroupRow {
    std::string_view raw;
    std::string_view title;
    std::vector<SettingsSection> members;
};

// The rows hold vectors, so the table is built once on first use and shared afterwards. Its order
// must follow SettingsSectionGroup.
const std::array<GroupRow, 4>& groups() {
    using S = SettingsSection;
    static const std::array<GroupRow, 4> rows{{
        {"general", "General", {S::general, S::apps, S::privacy}},
        {"rewriting", "Rewriting", {S::provider, S::models, S::context}},
        {"advanced", "Advanced", {S::debug}},
        {"app", "Quorvel", {S::about}},
    }};
    return rows;
}

const GroupRow& row(SettingsSectionGroup group) {
    return groups().at(static_cast<std::size_t>(group));
}

}  // namespace

std::string_view rawValue(SettingsSection section) {
    return row(section).raw;
}

// Matches the whole string with case, so "General" finds nothing although "general" does.
std::optional<SettingsSection> settingsSectionFromRawValue(std::string_view raw) {
    for (SettingsSection section : allSettingsSections)
        if (row(section).raw == raw) return section;
    return std::nullopt;
}

std::string_view title(SettingsSection section) {
    return row(section).title;
}
std::string_view symbolName(SettingsSection section) {
    return row(section).symbol;
}
SectionTint tint(SettingsSection section) {
    return row(section).tint;
}

// This test alone decides what is hidden. Models is advanced although it sits in the Rewriting
// group.
bool isAdvanced(SettingsSection section) {
    return section == SettingsSection::models || section == SettingsSection::debug;
}

std::string_view rawValue(SettingsSectionGroup group) {
    return row(group).raw;
}

std::optional<SettingsSectionGroup> settingsSectionGroupFromRawValue(std::string_view raw) {
    for (SettingsSectionGroup group : allSettingsSectionGroups)
        if (row(group).raw == raw) return group;
    return std::nullopt;
}

std::string_view title(SettingsSectionGroup group) {
    return row(group).title;
}

std::vector<SettingsSection> sections(SettingsSectionGroup group, bool showingHidden) {
    std::vector<SettingsSection> kept;
    for (SettingsSection section : row(group).members)
        if (showingHidden || !isAdvanced(section)) kept.push_back(section);
    return kept;
}

// With hidden sections off, Rewriting keeps Provider and Context, while Advanced has only Debug,
// ends up empty and gets no heading.
std::vector<SettingsSectionGroup> visibleGroups(bool showingHidden) {
    std::vector<SettingsSectionGroup> kept;
    for (SettingsSectionGroup group : allSettingsSectionGroups)
        if (!sections(group, showingHidden).empty()) kept.push_back(group);
    return kept;
}

}  // namespace tone
