/*
 * Reads another process's text together with its character count and uses that count to find out
 * in which unit the toolkit counts offsets. A selection is accepted for editing only when a local
 * cut of the whole text equals what the toolkit returns for the same offsets. Failed reads come
 * back as nothing, so callers can stop before they write. The GTK 4 selection path ignores the
 * result of its calls and trusts only the selection it reads back.
 */
#include "AtspiFieldText.h"

#include "TextOffsets.h"

#include <algorithm>

namespace tone::atspi {

namespace {

// A null string without an error counts as empty text; only a reported error gives nothing.
std::optional<std::string> between(AtspiText* text, long start, long end) {
    ErrorHolder error;
    OwnedString value(
        atspi_text_get_text(text, static_cast<int>(start), static_cast<int>(end), error.out()));
    if (error.error) return std::nullopt;
    return std::string(value ? value.get() : "");
}

std::optional<std::pair<int, int>> onlySelection(AtspiText* text) {
    ErrorHolder error;
    const int count = atspi_text_get_n_selections(text, error.out());
    if (error.error || count < 1) return std::nullopt;
    AtspiRange* range = atspi_text_get_selection(text, 0, error.out());
    if (error.error || range == nullptr) return std::nullopt;
    const std::pair<int, int> found{range->start_offset, range->end_offset};
    g_free(range);
    return found;
}

}  // namespace

std::optional<CountedText> countedText(AtspiText* text) {
    ErrorHolder error;
    const int count = atspi_text_get_character_count(text, error.out());
    if (error.error || count < 0) return std::nullopt;
    auto whole = between(text, 0, count);
    if (!whole) return std::nullopt;
    return CountedText{std::move(*whole), count};
}

// The steps build on each other: the count shows the unit, the unit places the cut, and the
// toolkit's answer confirms it. For "a😀b" a count of 4 means UTF-16 units, so [1, 3) cuts out the
// emoji; with a count of 3, code points, it is [1, 2).
std::optional<FieldEdit> readVerifiedEdit(AtspiText* text, int start, int end,
                                          const Element& item) {
    const auto whole = countedText(text);
    if (!whole) return std::nullopt;
    const UnitEvidence evidence = unitShownBy(whole->text, whole->count);
    if (!evidence.consistent) return std::nullopt;
    // Has to come before splitAt, which uses item.unit(). The correction stays on the element for
    // later writes; when the text shows no particular unit, the element keeps the one it had.
    if (evidence.unit) item.setVerifiedUnit(*evidence.unit);
    const auto parts = splitAt(whole->text, start, end, item.unit());
    const auto answered = between(text, start, end);
    if (!parts || !answered || *answered != parts->between) return std::nullopt;
    return FieldEdit{start, end, whole->count, parts->before, parts->between, parts->after};
}

bool selectionSpansObjects(AtspiAccessible* object) {
    ErrorHolder roleError;
    if (atspi_accessible_get_role(object, roleError.out()) != ATSPI_ROLE_PARAGRAPH) return false;
    ErrorHolder error;
    Owned<AtspiAccessible> parent(atspi_accessible_get_parent(object, error.out()));
    if (!parent) return false;
    const int own = atspi_accessible_get_index_in_parent(object, error.out());
    ErrorHolder countError;
    // Every sibling costs several calls to the other process, so at most 1000 are asked.
    const int siblings =
        std::min(atspi_accessible_get_child_count(parent.get(), countError.out()), 1000);
    for (int i = 0; i < siblings; ++i) {
        // The object's own selection proves nothing about a span across paragraphs.
        if (i == own) continue;
        ErrorHolder childError;
        Owned<AtspiAccessible> sibling(
            atspi_accessible_get_child_at_index(parent.get(), i, childError.out()));
        if (!sibling) continue;
        Owned<AtspiText> text(atspi_accessible_get_text_iface(sibling.get()));
        if (!text) continue;
        ErrorHolder selectionError;
        if (atspi_text_get_n_selections(text.get(), selectionError.out()) > 0) return true;
    }
    return false;
}

bool selectInGtk4(AtspiText* text, int start, int end, const SelectTimeouts& timeouts) {
    ErrorHolder caretError;
    atspi_text_set_caret_offset(text, start, caretError.out());
    // The time-out applies to all libatspi calls, so the short one surrounds AddSelection alone
    // and the normal one is back before the selection is read.
    atspi_set_timeout(timeouts.unansweredMs, timeouts.startupMs);
    ErrorHolder unanswered;
    atspi_text_add_selection(text, start, end, unanswered.out());
    atspi_set_timeout(timeouts.callMs, timeouts.startupMs);
    // A failed read gives an empty optional, which never equals the wanted pair and so counts as
    // not selected.
    return onlySelection(text) == std::pair<int, int>{start, end};
}

}  // namespace tone::atspi
