#pragma once
// Pure operations behind the settings window's editable lists and fields: identifiers for the
// user's own addressees, switching and moving entries of a favourites list, and the strict
// reading of the history-limit field.

#include "ToneCore/Role.h"
#include "ToneCore/Tone.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tone {

namespace CustomRoleEditor {
/// Lower-cased (root locale), every user-perceived character that is neither a letter nor a
/// number turned into "-", runs of "-" collapsed and trimmed; "role" when nothing is left;
/// then "-2", "-3"… appended until the id is not in `existing` (exact comparison).
std::string slug(std::string_view name, const std::set<std::string>& existing);
/// Trims white space and line breaks from both texts; none when either is then empty,
/// otherwise a custom role with the slug of the trimmed name as its id.
std::optional<Role> makeRole(std::string_view name, std::string_view instruction,
                             const std::set<std::string>& existing);
}  // namespace CustomRoleEditor

namespace FavoriteListEditor {

/// Without every occurrence of `item` when present, otherwise with `item` appended.
template <class T>
std::vector<T> toggle(const T& item, const std::vector<T>& list) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        std::vector<T> grown = list;
        grown.push_back(item);
        return grown;
    }
    std::vector<T> kept;
    for (const T& entry : list)
        if (!(entry == item)) kept.push_back(entry);
    return kept;
}

/// The first occurrence of `item` swapped with the entry `offset` places away, when that index
/// lies inside the list; otherwise the list unchanged.
template <class T>
std::vector<T> move(const T& item, long offset, const std::vector<T>& list) {
    auto found = std::find(list.begin(), list.end(), item);
    if (found == list.end()) return list;
    const long from = static_cast<long>(found - list.begin());
    const long to = from + offset;
    if (to < 0 || to >= static_cast<long>(list.size())) return list;
    std::vector<T> moved = list;
    std::swap(moved[static_cast<std::size_t>(from)], moved[static_cast<std::size_t>(to)]);
    return moved;
}

/// Whether the favourites make more rewrite rows than the lion's menu draws (8); ids that
/// name no tone make no row.
bool isOverMenuLimit(const std::vector<ToneID>& favorites, const std::vector<Tone>& tones);

}  // namespace FavoriteListEditor

namespace HistoryLimitField {
inline constexpr int minimum = 1;
inline constexpr int maximum = 500;
/// Spaces and tabs (not line breaks) trimmed; an optional sign and ASCII digits only, within
/// 64 bits, clamped to 1...500; anything else gives `fallback`.
int value(std::string_view text, int fallback);
}  // namespace HistoryLimitField

}  // namespace tone
