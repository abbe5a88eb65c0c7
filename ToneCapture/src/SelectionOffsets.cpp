/*
 * Turns the selection offsets a toolkit reports into offsets that fit the text, or into nothing
 * when they stay ambiguous. verifiedSelection lists the true offsets a Chromium report can stand
 * for, lets the caret choose between them, and then checks the caret against the result. The UTF-8
 * helpers walk the text by the lead byte of each character and do not validate it.
 */
#include "SelectionOffsets.h"

#include <vector>

namespace tone {

SelectionCounting selectionCountingForToolkit(std::string_view toolkitName) {
    return toolkitName == "Chromium" ? SelectionCounting::chromiumAstralShift
                                     : SelectionCounting::exact;
}

bool caretTouches(OffsetRange selection, long caret) {
    // A negative caret means unknown and counts as touching, so a missing caret does not refuse a
    // selection.
    return caret < 0 || caret == selection.start || caret == selection.end;
}

namespace {

// Every true offset that Chromium reports as `reported`: the offset minus the characters
// beyond U+FFFF before it. An offset right after such a character shares its report with
// the offset right before it.
std::vector<long> chromiumCandidates(std::u32string_view text, long reported) {
    std::vector<long> found;
    long astral = 0;
    // Runs up to and including the text's length, because a selection may end after the last
    // character.
    for (long offset = 0; offset <= static_cast<long>(text.size()); ++offset) {
        // For "a", one character beyond U+FFFF and "b", the offsets 0, 1, 2, 3 are reported as 0,
        // 1, 1, 2. A report of 1 therefore gives the candidates 1 and 2.
        if (offset - astral == reported) found.push_back(offset);
        if (offset < static_cast<long>(text.size()) &&
            text[static_cast<std::size_t>(offset)] > 0xFFFF)
            ++astral;
    }
    return found;
}

std::optional<long> pick(const std::vector<long>& candidates, long caret) {
    for (long candidate : candidates) {
        // The caret is counted right, so a candidate equal to it settles a tie. Otherwise a lone
        // candidate is taken, and several or none give nothing.
        if (candidate == caret) return candidate;
    }
    if (candidates.size() == 1) return candidates.front();
    return std::nullopt;
}

}  // namespace

std::optional<OffsetRange> verifiedSelection(std::u32string_view text, OffsetRange reported,
                                             long caret, SelectionCounting counting) {
    OffsetRange selection = reported;
    if (counting == SelectionCounting::chromiumAstralShift) {
        // In that same text the true selection 2 to 3 is reported as 1 to 2. With the caret at 2,
        // the start resolves to 2 and the end to 3. With the caret at 3, the start could be 1 or
        // 2, and the selection is refused.
        const auto start = pick(chromiumCandidates(text, reported.start), caret);
        const auto end = pick(chromiumCandidates(text, reported.end), caret);
        if (!start || !end) return std::nullopt;
        selection = {*start, *end};
    }
    // Empty and reversed ranges are no selection.
    if (selection.end <= selection.start) return std::nullopt;
    // Web content reports the caret of a selection that spans embedded objects (paragraphs)
    // at the object that holds it.
    const bool caretInObject = caret >= selection.start && caret < selection.end &&
                               caret < static_cast<long>(text.size()) &&
                               text[static_cast<std::size_t>(caret)] == U'\uFFFC';
    if (!caretTouches(selection, caret) && !caretInObject) return std::nullopt;
    return selection;
}

std::string withoutAstralPadding(std::string_view utf8) {
    static constexpr std::string_view padding = "\xEF\xBB\xBF";
    std::string kept;
    kept.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t width = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        kept.append(utf8.substr(i, width));
        i += width;
        // Looks only right after a four-byte character and drops one U+FEFF there. One found
        // anywhere else belongs to the text and is kept.
        if (width == 4 && utf8.substr(i, padding.size()) == padding) i += padding.size();
    }
    return kept;
}

std::u32string decodeUtf8(std::string_view utf8) {
    std::u32string characters;
    characters.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t width = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three and
        // 0x07 for four.
        char32_t value = width == 1 ? lead : lead & (0x7F >> width);
        // Stops at the end of the text, so a sequence cut short yields a value from the bytes that
        // are there.
        for (std::size_t k = 1; k < width && i + k < utf8.size(); ++k) {
            value = (value << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        characters.push_back(value);
        i += width;
    }
    return characters;
}

// The value picks the length, from one to four bytes: U+20AC falls below 0x10000 and becomes E2 82
// AC. Surrogates and values past U+10FFFF are not turned away, so the caller must pass a valid
// code point.
std::string encodeUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace tone
