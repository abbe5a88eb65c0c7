#pragma once
// Reading and selecting another application's text in ways every toolkit answers correctly:
// whole texts read up to their character count, offsets checked against the text, selections
// that span several text objects recognised, and GTK 4's selection calls worked around.

#include "AtspiSupport.h"

#include <optional>
#include <string>

namespace tone::atspi {

struct CountedText {
    std::string text;
    long count = 0;
};

/// The whole text with its character count; nothing when either read fails.
std::optional<CountedText> countedText(AtspiText* text);

/// A write over the selection with what is needed to check its result and to undo it: the
/// text before, in and after the selection, each verified against the field.
struct FieldEdit {
    int start = 0;
    int end = 0;
    long count = 0;
    std::string prefix;
    std::string original;
    std::string suffix;
};

/// Cuts the field's whole text at the selection in the unit the text shows (correcting the
/// element's unit), and checks the cut against the toolkit's own answer for the selection.
/// Nothing when the count does not fit the text or the answers disagree.
std::optional<FieldEdit> readVerifiedEdit(AtspiText* text, int start, int end, const Element& item);

/// LibreOffice exposes each paragraph as its own text object: a selection across paragraphs
/// shows as a part in each. True when a sibling paragraph also holds a selection.
bool selectionSpansObjects(AtspiAccessible* object);

struct SelectTimeouts {
    int callMs = 500;
    int startupMs = 2000;
    int unansweredMs = 60;
};

/// Makes [start, end) the one selection of a GTK 4 text and reads it back. GTK 4.8 drops the
/// selection on SetSelection and makes it on AddSelection without ever answering: the caret
/// is placed first (dropping any selection) and AddSelection waits only `unansweredMs`.
bool selectInGtk4(AtspiText* text, int start, int end, const SelectTimeouts& timeouts);

}  // namespace tone::atspi
