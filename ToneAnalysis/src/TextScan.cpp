#include "TextScan.h"

#include "ToneCore/Text.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace tone::analysis {
namespace {

// Grapheme-break classes that never join a code point to its neighbour (apart from CR LF).
bool standsAlone(UChar32 c) {
    switch (u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        case U_GCB_OTHER:
        case U_GCB_CONTROL:
        case U_GCB_CR:
        case U_GCB_LF:
            return true;
        default:
            return false;
    }
}

struct CodePoint {
    std::size_t begin;
    std::size_t end;
    UChar32 value;
};

// Decodes every code point; answers false when some code point may join its neighbours.
bool simpleCodePoints(std::string_view utf8, std::vector<CodePoint>& out) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = int32_t(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) c = 0xFFFD;
        if (!standsAlone(c)) return false;
        out.push_back({std::size_t(start), std::size_t(i), c});
    }
    return true;
}

std::vector<Grapheme> fromCodePoints(const std::vector<CodePoint>& points) {
    std::vector<Grapheme> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool crlf = points[i].value == '\r' && i + 1 < points.size() &&
                          points[i + 1].value == '\n';
        const std::size_t last = crlf ? i + 1 : i;
        out.push_back({points[i].begin, points[last].end, char32_t(points[i].value)});
        i = last;
    }
    return out;
}

// Last resort when ICU cannot build its iterator: one cluster per code point.
std::vector<Grapheme> everyCodePoint(std::string_view utf8) {
    std::vector<Grapheme> out;
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = int32_t(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        out.push_back({std::size_t(start), std::size_t(i), c < 0 ? U'\uFFFD' : char32_t(c)});
    }
    return out;
}

icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(it);
    }();
    return iterator.get();
}

char32_t firstCodePoint(std::string_view utf8, std::size_t at) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t i = int32_t(at);
    UChar32 c;
    U8_NEXT(s, i, int32_t(utf8.size()), c);
    return c < 0 ? U'\uFFFD' : char32_t(c);
}

std::vector<Grapheme> fromBreakIterator(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, utf8.data(), int64_t(utf8.size()), &status);
    icu::BreakIterator* it = characterIterator();
    std::vector<Grapheme> out;
    if (U_SUCCESS(status) && it) it->setText(ut, status);
    if (U_FAILURE(status) || !it) {
        utext_close(ut);
        return everyCodePoint(utf8);
    }
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next()) {
        out.push_back({std::size_t(start), std::size_t(end), firstCodePoint(utf8, start)});
        start = end;
    }
    it->setText(icu::UnicodeString());
    utext_close(ut);
    return out;
}

}  // namespace

std::vector<Grapheme> graphemes(std::string_view utf8) {
    std::vector<CodePoint> points;
    points.reserve(utf8.size());
    if (simpleCodePoints(utf8, points)) return fromCodePoints(points);
    return fromBreakIterator(utf8);
}

bool isLetter(char32_t first) { return u_hasBinaryProperty(UChar32(first), UCHAR_ALPHABETIC); }

bool isWordCharacter(char32_t first) {
    return isLetter(first) ||
           u_getIntPropertyValue(UChar32(first), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isUppercaseGrapheme(std::string_view cluster, char32_t first, bool singleCodePoint) {
    if (singleCodePoint) return u_hasBinaryProperty(UChar32(first), UCHAR_UPPERCASE);
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(cluster.data(), int32_t(cluster.size())));
    icu::UnicodeString upper = text, lower = text;
    upper.toUpper(icu::Locale::getRoot());
    lower.toLower(icu::Locale::getRoot());
    return upper == text && lower != text;
}

std::string nfc(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(utf8);
    const icu::StringPiece piece(utf8.data(), int32_t(utf8.size()));
    if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status))
        return std::string(utf8);
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
    return U_FAILURE(status) ? std::string(utf8) : out;
}

TokenList tokenize(std::string_view utf8) {
    TokenList list;
    list.text = nfc(tone::text::lowercased(utf8));
    list.clusterStart.assign(list.text.size() + 1, false);
    list.clusterStart[list.text.size()] = true;
    std::size_t wordBegin = std::string::npos;
    const std::string_view text(list.text);
    for (const Grapheme& g : graphemes(text)) {
        list.clusterStart[g.begin] = true;
        const bool inWord = isWordCharacter(g.first);
        if (inWord && wordBegin == std::string::npos) wordBegin = g.begin;
        if (!inWord && wordBegin != std::string::npos) {
            list.spans.push_back({wordBegin, g.begin - wordBegin});
            wordBegin = std::string::npos;
        }
    }
    if (wordBegin != std::string::npos) list.spans.push_back({wordBegin, text.size() - wordBegin});
    return list;
}

}  // namespace tone::analysis
