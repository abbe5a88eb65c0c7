/*
 * Converts UTF-8 to ICU's UTF-16 strings, works there by code point or grapheme cluster, and
 * converts the result back; validUtf8 is the exception and scans the bytes themselves. Offsets
 * into a UnicodeString count UTF-16 units, so loops step with moveIndex32 to avoid landing inside
 * a surrogate pair. Both trims share trimWith and differ in their predicate, and counting and
 * cutting share eachGraphemeEnd.
 */
#include "ToneCore/Text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace tone::text {
namespace {

icu::UnicodeString fromUtf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Visits the UTF-16 end offset of each grapheme cluster until `visit` answers false.
template <class Visit>
void eachGraphemeEnd(const icu::UnicodeString& text, Visit visit) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator each code point is taken as a cluster, so callers still get an
    // answer, but "e" followed by a combining accent then counts as 2 rather than 1.
    if (U_FAILURE(status)) {
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
            if (!visit(text.moveIndex32(i, 1))) return;
        return;
    }
    it->setText(text);
    it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next())
        if (!visit(end)) return;
}

// Tabs and every space separator (U+0020, no-break space, the ideographic space an input
// method types, ...); never a line break.
bool isHorizontalSpace(UChar32 c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

template <class IsSpace>
std::string trimWith(std::string_view utf8, IsSpace isSpace) {
    const icu::UnicodeString text = fromUtf8(utf8);
    // The kept range is half-open. Text made up of spaces alone ends with start equal to end and
    // gives an empty string.
    int32_t start = 0, end = text.length();
    while (start < end && isSpace(text.char32At(start))) start = text.moveIndex32(start, 1);
    while (end > start) {
        const int32_t prev = text.moveIndex32(end, -1);
        if (!isSpace(text.char32At(prev))) break;
        end = prev;
    }
    return toUtf8(text.tempSubStringBetween(start, end));
}

}  // namespace

std::size_t graphemeCount(std::string_view utf8) {
    std::size_t count = 0;
    eachGraphemeEnd(fromUtf8(utf8), [&](int32_t) {
        ++count;
        return true;
    });
    return count;
}

std::string prefixGraphemes(std::string_view utf8, std::size_t count) {
    const icu::UnicodeString text = fromUtf8(utf8);
    int32_t cut = 0;
    std::size_t taken = 0;
    // The limit is tested before a cluster is taken, so a count of 0 leaves cut at 0. For "abc"
    // with count 2, ends 1 and 2 are taken and the call with 3 stops the walk, leaving cut at 2. A
    // text with fewer clusters comes back whole.
    eachGraphemeEnd(text, [&](int32_t end) {
        if (taken == count) return false;
        ++taken;
        cut = end;
        return true;
    });
    return toUtf8(text.tempSubStringBetween(0, cut));
}

std::string lowercased(std::string_view utf8) {
    icu::UnicodeString text = fromUtf8(utf8);
    text.toLower(icu::Locale::getRoot());
    return toUtf8(text);
}

std::string trimmed(std::string_view utf8) {
    return trimWith(utf8, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

std::string trimmedHorizontal(std::string_view utf8) {
    return trimWith(utf8, isHorizontalSpace);
}

bool isWhitespace(char32_t codePoint) {
    return u_isUWhiteSpace(static_cast<UChar32>(codePoint)) != 0;
}

bool containsWhitespace(std::string_view utf8) {
    const icu::UnicodeString text = fromUtf8(utf8);
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        if (u_isUWhiteSpace(text.char32At(i))) return true;
    return false;
}

// Builds a form that ignores case and accents. Decomposing first splits "É" into "E" and a
// combining mark, the mark is dropped, and case folding gives "e". The final composition rejoins
// what decomposition split without producing marks, such as Hangul syllables.
std::string folded(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // With no normalizer the accents stay and case alone is levelled.
    if (U_FAILURE(status)) return lowercased(utf8);
    const icu::UnicodeString decomposed = nfd->normalize(fromUtf8(utf8), status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    }
    bare.foldCase();
    const icu::UnicodeString result = nfc->normalize(bare, status);
    return U_FAILURE(status) ? toUtf8(bare) : toUtf8(result);
}

std::string validUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = int32_t(bytes.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        // U8_NEXT moves i past what it read and sets c negative for an ill-formed sequence, so the
        // loop advances on bad input too.
        U8_NEXT(s, i, length, c);
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.substr(std::size_t(start), std::size_t(i - start)));
    }
    return out;
}

}  // namespace tone::text
