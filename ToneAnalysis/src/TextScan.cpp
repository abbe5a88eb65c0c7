#include "TextScan.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <array>
#include <memory>

namespace tone::analysis {
namespace {

std::uint8_t flagsFromIcu(UChar32 c) {
    std::uint8_t flags = 0;
    switch (u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
        case U_GCB_OTHER:
        case U_GCB_CONTROL:
        case U_GCB_CR:
        case U_GCB_LF:
            flags |= standsAlone;
            break;
        default:
            break;
    }
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) flags |= letter;
    if (u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE) flags |= number;
    if (u_hasBinaryProperty(c, UCHAR_UPPERCASE)) flags |= uppercase;
    return flags;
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

const UCaseMap* rootCaseMap() {
    static const std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* created = ucasemap_open("", 0, &status);
        return std::unique_ptr<UCaseMap, void (*)(UCaseMap*)>(U_FAILURE(status) ? nullptr : created,
                                                              ucasemap_close);
    }();
    return map.get();
}

}  // namespace

const std::array<std::uint8_t, characterFlagTableSize> characterFlagTable = [] {
    std::array<std::uint8_t, characterFlagTableSize> flags{};
    for (char32_t c = 0; c < characterFlagTableSize; ++c) flags[c] = flagsFromIcu(UChar32(c));
    return flags;
}();

std::uint8_t lookUpCharacterFlags(char32_t c) { return flagsFromIcu(UChar32(c)); }

bool codePointsStandAlone(std::string_view utf8) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = int32_t(utf8.size());
    for (int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {  // ASCII never joins (CR LF is handled by the walker)
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c >= 0 && !(characterFlags(char32_t(c)) & standsAlone)) return false;
    }
    return true;
}

std::vector<Grapheme> breakIteratorGraphemes(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, utf8.data(), int64_t(utf8.size()), &status);
    icu::BreakIterator* it = characterIterator();
    if (U_SUCCESS(status) && it) it->setText(ut, status);
    if (U_FAILURE(status) || !it) {
        utext_close(ut);
        return everyCodePoint(utf8);
    }
    std::vector<Grapheme> out;
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next()) {
        out.push_back({std::size_t(start), std::size_t(end), firstCodePoint(utf8, start)});
        start = end;
    }
    it->setText(icu::UnicodeString());
    utext_close(ut);
    return out;
}

bool isUppercaseGrapheme(std::string_view cluster, char32_t first) {
    if (std::size_t(U8_LENGTH(first)) == cluster.size()) return characterFlags(first) & uppercase;
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(cluster.data(), int32_t(cluster.size())));
    icu::UnicodeString upper = text, lower = text;
    upper.toUpper(icu::Locale::getRoot());
    lower.toLower(icu::Locale::getRoot());
    return upper == text && lower != text;
}

std::string lowercased(std::string_view utf8) {
    const UCaseMap* map = rootCaseMap();
    if (!map || utf8.empty()) return std::string(utf8);
    std::string out(utf8.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = ucasemap_utf8ToLower(map, out.data(), int32_t(out.size()),
                                                    utf8.data(), int32_t(utf8.size()), &status);
        if (U_SUCCESS(status)) {
            out.resize(std::size_t(length));
            return out;
        }
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        out.assign(std::size_t(length) + 1, '\0');
    }
    return std::string(utf8);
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
    list.text = nfc(lowercased(utf8));
    list.clusterStart.assign(list.text.size() + 1, false);
    list.clusterStart[list.text.size()] = true;
    std::size_t wordBegin = std::string::npos;
    const std::string_view text(list.text);
    eachGrapheme(text, [&](const Grapheme& g) {
        list.clusterStart[g.begin] = true;
        const bool inWord = isWordCharacter(g.first);
        if (inWord && wordBegin == std::string::npos) wordBegin = g.begin;
        if (!inWord && wordBegin != std::string::npos) {
            list.spans.push_back({wordBegin, g.begin - wordBegin});
            wordBegin = std::string::npos;
        }
    });
    if (wordBegin != std::string::npos) list.spans.push_back({wordBegin, text.size() - wordBegin});
    return list;
}

}  // namespace tone::analysis
