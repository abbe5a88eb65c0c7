/*
 * Reads what is selected in an accessible object and answers with the text, no selection,
 * unverifiable or an error. The reported offsets are checked first, then the text between them is
 * fetched and its length compared with them. Where that text holds embedded objects, their own
 * selected parts are read the same way and put in their place, so the reading recurses down the
 * object tree. One embedded part that gives no text decides the whole answer, so a caller does not
 * get a selection with a piece left out.
 */
#include "AtspiSelectedText.h"

#include "AtspiErrors.h"
#include "CaptureErrors.h"
#include "SelectionOffsets.h"

namespace tone::atspi {

namespace {

using Answer = Result<SelectedText, CaptureError>;

// Bounds the recursion. An object at depth 8 can still give plain text, but one that holds a
// further embedded object there is unverifiable.
constexpr int maxEmbeddingDepth = 8;

SelectedText unverifiable() {
    return SelectedText{SelectedText::Kind::unverifiable, {}};
}

// An unsupported call gives `fallback`, missing access and other failures are errors.
Answer readFailure(const ErrorHolder& error, SelectedText fallback) {
    const auto classified = classify(error.message());
    if (classified.kind == FailureKind::unsupported) return fallback;
    if (classified.kind == FailureKind::accessDenied) return Failure{captureAccessibilityDenied()};
    return Failure{captureSystemFailure(classified.description)};
}

// Gives an empty name when the application or its toolkit name cannot be read; the counting is
// then chosen for that empty name.
std::string toolkitNameOf(AtspiAccessible* object) {
    ErrorHolder error;
    Owned<AtspiAccessible> application(atspi_accessible_get_application(object, error.out()));
    if (!application) return {};
    ErrorHolder nameError;
    OwnedString name(atspi_accessible_get_toolkit_name(application.get(), nameError.out()));
    return name ? std::string(name.get()) : std::string();
}

// An `end` of -1 reads to the end of the text. The error stays with the caller, who needs its
// message to tell an unsupported call from a real failure.
std::optional<std::string> textBetween(AtspiText* text, long start, long end, ErrorHolder& error) {
    OwnedString value(
        atspi_text_get_text(text, static_cast<int>(start), static_cast<int>(end), error.out()));
    if (error.error || !value) return std::nullopt;
    return std::string(value.get());
}

// Web content marks inline objects (links, images) with a CSS display attribute; anything
// else embedded in a text is a block of its own (a paragraph), set off by a line break.
bool isInline(AtspiAccessible* object) {
    ErrorHolder error;
    GHashTable* attributes = atspi_accessible_get_attributes(object, error.out());
    if (attributes != nullptr) {
        const auto* display = static_cast<const char*>(g_hash_table_lookup(attributes, "display"));
        const bool known = display != nullptr;
        // `display` points into the table, so it is compared before the table is released. The
        // prefix also accepts "inline-block"; a known value such as "block" decides even for a
        // link.
        const bool inlineDisplay = known && std::string_view(display).starts_with("inline");
        g_hash_table_unref(attributes);
        if (known) return inlineDisplay;
    }
    ErrorHolder roleError;
    return atspi_accessible_get_role(object, roleError.out()) == ATSPI_ROLE_LINK;
}

// Declared ahead because the reading is mutually recursive: readIn, expandEmbedded, readEmbedded
// and readIn again for the child.
Answer readIn(AtspiAccessible* object, TextOffsetUnit unit, int depth);

// The selected part of the embedded object at `offset` of the parent's text.
Answer readEmbedded(AtspiAccessible* parent, long offset, TextOffsetUnit unit, int depth,
                    bool& isBlock) {
    Owned<AtspiHypertext> hypertext(atspi_accessible_get_hypertext_iface(parent));
    if (!hypertext) return unverifiable();
    ErrorHolder error;
    // The offset counts in the parent's text, in the toolkit's unit. A negative index means that
    // no link starts there, so the child cannot be found.
    const int index =
        atspi_hypertext_get_link_index(hypertext.get(), static_cast<int>(offset), error.out());
    if (error.error || index < 0) return unverifiable();
    Owned<AtspiHyperlink> link(atspi_hypertext_get_link(hypertext.get(), index, error.out()));
    if (!link) return unverifiable();
    Owned<AtspiAccessible> child(atspi_hyperlink_get_object(link.get(), 0, error.out()));
    if (!child) return unverifiable();
    isBlock = !isInline(child.get());
    auto part = readIn(child.get(), unit, depth + 1);
    // Inside a selection every embedded object is selected, at least in part.
    if (part.ok() && part.value().kind == SelectedText::Kind::none) return unverifiable();
    return part;
}

// Replaces each embedded object of `selected` (the parent's text from `start`) by its
// selected part; blocks that follow each other are set off by a line break.
Answer expandEmbedded(AtspiAccessible* object, const std::string& selected, long start,
                      TextOffsetUnit unit, int depth) {
    if (depth >= maxEmbeddingDepth) return unverifiable();
    // Walks code points, not bytes, so that `offset` can follow the toolkit's counting.
    const std::u32string characters = decodeUtf8(selected);
    std::string result;
    bool previousWasBlock = false;
    long offset = start;
    for (const char32_t character : characters) {
        // With start 5 and the text "a", an emoji, U+FFFC, the embedded object is at offset 8 in
        // UTF-16 units (5 + 1 + 2) but at 7 in code points. A wrong width would look up another
        // object or none.
        const long width = (unit == TextOffsetUnit::utf16CodeUnits && character > 0xFFFF) ? 2 : 1;
        if (character == U'\uFFFC') {
            bool block = false;
            auto part = readEmbedded(object, offset, unit, depth, block);
            // An error or an unverifiable child ends the expansion, and the text gathered so far
            // is dropped.
            if (!part.ok() || part.value().kind != SelectedText::Kind::text) return part;
            // Two paragraphs "One" and "Two" give "One\nTwo". Plain characters or an inline object
            // between them reset the flag, so no break is added there.
            if (block && previousWasBlock) result += '\n';
            result += part.value().text;
            previousWasBlock = block;
        } else {
            result += encodeUtf8(character);
            previousWasBlock = false;
        }
        offset += width;
    }
    return SelectedText{SelectedText::Kind::text, withoutAstralPadding(result)};
}

Answer readIn(AtspiAccessible* object, TextOffsetUnit unit, int depth) {
    Owned<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text) return unverifiable();
    ErrorHolder error;
    const int count = atspi_text_get_n_selections(text.get(), error.out());
    if (error.error) return readFailure(error, SelectedText{});
    if (count < 1) return SelectedText{};
    AtspiRange* range = atspi_text_get_selection(text.get(), 0, error.out());
    if (error.error || range == nullptr) return readFailure(error, SelectedText{});
    OffsetRange reported{range->start_offset, range->end_offset};
    g_free(range);
    // An empty or reversed range counts as no selection. For an embedded child, readEmbedded turns
    // that answer into unverifiable.
    if (reported.end <= reported.start) return SelectedText{};
    ErrorHolder caretError;
    const long caret = atspi_text_get_caret_offset(text.get(), caretError.out());

    const SelectionCounting counting = selectionCountingForToolkit(toolkitNameOf(object));
    std::optional<OffsetRange> selection;
    // Offsets from a toolkit that counts exactly are taken as they are once the caret touches
    // them, which saves fetching the whole text. In the other cases the whole text is needed to
    // check or correct them.
    if (counting == SelectionCounting::exact && caretTouches(reported, caret)) {
        selection = reported;
    } else {
        ErrorHolder wholeError;
        const auto whole = textBetween(text.get(), 0, -1, wholeError);
        if (!whole) return readFailure(wholeError, unverifiable());
        selection = verifiedSelection(decodeUtf8(*whole), reported, caret, counting);
    }
    if (!selection) return unverifiable();

    ErrorHolder readError;
    const auto selected = textBetween(text.get(), selection->start, selection->end, readError);
    if (!selected) return readFailure(readError, SelectedText{});
    // The text must be as long as its offsets say, counted in the toolkit's unit.
    if (textLength(*selected, unit) != selection->end - selection->start) return unverifiable();
    // Starts at the verified start, not the reported one, since the two may differ and the links
    // are looked up by offset.
    if (selected->find(objectReplacementCharacter) != std::string::npos) {
        auto expanded = expandEmbedded(object, *selected, selection->start, unit, depth);
        return expanded;
    }
    // The padding goes last: removing it earlier would change the length that was just compared
    // with the offsets.
    return SelectedText{SelectedText::Kind::text, withoutAstralPadding(*selected)};
}

}  // namespace

Result<SelectedText, CaptureError> readSelectedText(AtspiAccessible* object, TextOffsetUnit unit) {
    return readIn(object, unit, 0);
}

}  // namespace tone::atspi
