#include "FieldTextReading.h"

#include "SelectionOffsets.h"
#include "TextOffsets.h"

namespace tone {

namespace {

constexpr std::string_view objectReplacement = "\xEF\xBF\xBC";

// The unit the text's offsets count in: the one its count shows, else the toolkit's; nothing
// when the count fits the text in no unit.
std::optional<TextOffsetUnit> unitOf(const TextObjectReading::Text& text, TextOffsetUnit usual) {
    const UnitEvidence evidence = unitShownBy(text.text, text.count);
    if (!evidence.consistent) return std::nullopt;
    return evidence.unit.value_or(usual);
}

// The whole text with each embedded object's own whole text in its place, set off by U+FFFC
// on both sides so that text moved between objects shows as a change.
std::optional<std::string> expanded(TextObjectReading& object, int depth, int& budget,
                                    const FieldTextLimits& limits) {
    if (depth > limits.depth || --budget < 0) return std::nullopt;
    const auto text = object.text();
    if (!text) return std::nullopt;
    if (text->text.find(objectReplacement) == std::string::npos) return text->text;
    const auto unit = unitOf(*text, object.unit());
    if (!unit) return std::nullopt;
    std::string result;
    long offset = 0;
    for (const char32_t character : decodeUtf8(text->text)) {
        if (character == U'\uFFFC') {
            auto child = object.embeddedAt(offset);
            if (!child) return std::nullopt;
            const auto inner = expanded(*child, depth + 1, budget, limits);
            if (!inner) return std::nullopt;
            result.append(objectReplacement).append(*inner).append(objectReplacement);
        } else {
            result += encodeUtf8(character);
        }
        offset += (*unit == TextOffsetUnit::utf16CodeUnits && character > 0xFFFF) ? 2 : 1;
    }
    return result;
}

// The text before the caret in the object that holds it. Web content reports the caret of an
// editable area on the embedded object (its paragraph) that holds it: followed there, unless
// that object says the caret is not inside it.
std::optional<std::string> beforeCaret(TextObjectReading& focused, const FieldTextLimits& limits) {
    TextObjectReading* object = &focused;
    std::unique_ptr<TextObjectReading> held;
    std::optional<long> caret = object->caret();
    for (int depth = 0; depth <= limits.depth; ++depth) {
        const auto text = object->text();
        if (!text || !caret || *caret < 0) return std::nullopt;
        const auto unit = unitOf(*text, object->unit());
        if (!unit) return std::nullopt;
        const auto at = byteOffset(text->text, *caret, *unit);
        if (!at) return std::nullopt;
        if (text->text.compare(*at, objectReplacement.size(), objectReplacement) == 0) {
            auto child = object->embeddedAt(*caret);
            const auto inner = child ? child->caret() : std::nullopt;
            if (inner && *inner >= 0) {
                held = std::move(child);
                object = held.get();
                caret = inner;
                continue;
            }
        }
        return text->text.substr(0, *at);
    }
    return std::nullopt;
}

}  // namespace

std::optional<FieldText> readFieldText(TextObjectReading& focused, FieldTextLimits limits) {
    const auto before = beforeCaret(focused, limits);
    if (!before) return std::nullopt;
    int budget = limits.objects;
    const auto content = expanded(focused, 0, budget, limits);
    if (!content) return std::nullopt;
    return FieldText{withoutAstralPadding(*content), withoutAstralPadding(*before)};
}

}  // namespace tone
