#include "TextScan.h"

#include "ToneCore/Text.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace tone::analysis {
namespace {

constexpr std::uint64_t onesBytes = 0x0101010101010101ull;
constexpr std::uint64_t highBits = 0x8080808080808080ull;

// Eight bytes at `s`, in memory order.
std::uint64_t eightBytes(const std::uint8_t* s) {
    std::uint64_t v;
    std::memcpy(&v, s, 8);
    return v;
}

// How many bytes have their high bit set, of a word where only high bits are.
std::size_t highBitCount(std::uint64_t bits) {
    return std::size_t(((bits >> 7) * onesBytes) >> 56);
}

// Of eight ASCII bytes, the high bit of each that is an upper-case letter.
std::uint64_t upperBits(std::uint64_t v) {
    return (v + onesBytes * (0x80 - 'A')) & ~(v + onesBytes * (0x80 - 'Z' - 1)) & highBits;
}

// Of eight ASCII bytes, the high bit of each that is a letter: with 0x20 set, exactly the
// letters fall in 'a'...'z'.
std::uint64_t letterBits(std::uint64_t v) {
    const std::uint64_t x = v | onesBytes * 0x20;
    return (x + onesBytes * (0x80 - 'a')) & ~(x + onesBytes * (0x80 - 'z' - 1)) & highBits;
}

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
    if (u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES && u_getCombiningClass(c) == 0)
        flags |= nfcInert;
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

std::uint8_t lookUpCharacterFlags(char32_t c) {
    return flagsFromIcu(UChar32(c));
}

bool codePointsStandAlone(std::string_view utf8) {
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const int32_t length = int32_t(utf8.size());
    for (int32_t i = 0; i < length;) {
        // ASCII never joins (CR LF is handled by the walker); eight bytes of it pass at once.
        if (length - i >= 8 && (eightBytes(s + i) & highBits) == 0) {
            i += 8;
            continue;
        }
        if (s[i] < 0x80) {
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

bool isUppercaseCluster(std::string_view cluster) {
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(cluster.data(), int32_t(cluster.size())));
    icu::UnicodeString upper = text, lower = text;
    upper.toUpper(icu::Locale::getRoot());
    lower.toLower(icu::Locale::getRoot());
    return upper == text && lower != text;
}

LetterCount countLetters(std::string_view utf8) {
    // Most texts have one code point per cluster: counted straight from the code points,
    // until one that joins a neighbour sends the count to the cluster walk.
    LetterCount count;
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = std::int32_t(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        if (length - i >= 8) {
            const std::uint64_t v = eightBytes(s + i);
            if ((v & highBits) == 0) {  // ASCII: letters are A-Z and a-z, every byte a cluster
                count.letters += highBitCount(letterBits(v));
                count.upper += highBitCount(upperBits(v));
                i += 8;
                continue;
            }
        }
        UChar32 c = s[i];
        if (c < 0x80)
            ++i;
        else
            U8_NEXT(s, i, length, c);
        const std::uint8_t flags = c < 0 ? 0 : characterFlags(char32_t(c));
        if (c >= 0 && !(flags & standsAlone)) {
            count = {};
            eachGrapheme(utf8, [&](const Grapheme& g) {
                if (!isLetter(g.first)) return;
                ++count.letters;
                if (isUppercaseGrapheme(utf8.substr(g.begin, g.end - g.begin), g.first))
                    ++count.upper;
            });
            return count;
        }
        if (!(flags & letter)) continue;
        ++count.letters;
        if (flags & uppercase) ++count.upper;
    }
    return count;
}

namespace {

// Whether `keep` holds for every code point above ASCII; a byte sequence that is not UTF-8
// reaches it as a negative code point. ASCII, most of any text, is skipped byte by byte.
template <class Keep>
bool everyNonAsciiCodePoint(std::string_view utf8, Keep keep) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = std::int32_t(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        if (length - i >= 8 && (eightBytes(s + i) & highBits) == 0) {
            i += 8;
            continue;
        }
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (!keep(c)) return false;
    }
    return true;
}

}  // namespace

std::string trimmed(std::string_view utf8) {
    std::string storage;
    const std::string_view view = trimmed(utf8, storage);
    return view.data() == storage.data() ? std::move(storage) : std::string(view);
}

std::string_view trimmed(std::string_view utf8, std::string& storage) {
    if (!everyNonAsciiCodePoint(utf8, [](UChar32 c) { return c >= 0; })) {
        storage = tone::text::trimmed(utf8);  // replaces what is not UTF-8
        return storage;
    }
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = std::int32_t(utf8.size());
    std::int32_t begin = 0, end = length;
    for (std::int32_t i = 0; i < length; begin = i) {
        UChar32 c;
        U8_NEXT_UNSAFE(s, i, c);
        if (!u_isUWhiteSpace(c)) break;
    }
    for (std::int32_t i = end; i > begin; end = i) {
        UChar32 c;
        U8_PREV_UNSAFE(s, i, c);
        if (!u_isUWhiteSpace(c)) break;
    }
    return utf8.substr(std::size_t(begin), std::size_t(end - begin));
}

namespace {

// Root lower-casing one code point at a time, as ICU does it for every code point but two:
// U+0130 (to "i" and a combining dot) and U+03A3 (to a final or a medial sigma, by context).
// False when the text holds either, or is not valid UTF-8.
std::string icuLowercased(std::string_view utf8);

// ICU's simple lower case of every code point of the flag table; all fit sixteen bits.
const std::array<char16_t, characterFlagTableSize>& lowerTable() {
    static const auto table = [] {
        std::array<char16_t, characterFlagTableSize> out{};
        for (char32_t c = 0; c < characterFlagTableSize; ++c)
            out[c] = char16_t(u_tolower(UChar32(c)));
        return out;
    }();
    return table;
}

// What lower-casing one code point at a time saw on the way.
struct LoweringNotes {
    bool plainNfc = true;  // every code point of the result is in NFC and combines with nothing
    bool counted = true;   // `letters` counts every letter: each code point a cluster of its own
    LetterCount letters;   // of the text before lower-casing
    bool previousUpper = false;  // the last code point read is upper-case
    bool adjacentUpper = false;  // two upper-case code points follow one another
};

bool lowercasedByCodePoint(std::string_view utf8, std::string& out, LoweringNotes& notes) {
    // A lower-case code point takes at most half as many bytes again as its capital (U+023A,
    // two bytes, becomes U+2C65, three).
    out.resize(utf8.size() + utf8.size() / 2 + U8_MAX_LENGTH);
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    std::int32_t size = 0;
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = std::int32_t(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        if (length - i >= 8) {
            const std::uint64_t v = eightBytes(s + i);
            if ((v & highBits) == 0) {
                const std::uint64_t upper = upperBits(v);
                const std::uint64_t lower = v | (upper >> 2);  // 'A' + 0x20 is 'a'
                std::memcpy(o + size, &lower, 8);
                notes.letters.letters += highBitCount(letterBits(v));
                notes.letters.upper += highBitCount(upper);
                // Memory order is little-endian order: a byte's successor is eight bits up.
                notes.adjacentUpper = notes.adjacentUpper || (upper & (upper << 8)) != 0 ||
                                      (notes.previousUpper && (upper & 0x80) != 0);
                notes.previousUpper = (upper >> 63) != 0;
                size += 8;
                i += 8;
                continue;
            }
        }
        if (s[i] < 0x80) {
            const bool upper = s[i] >= 'A' && s[i] <= 'Z';
            notes.letters.letters += upper || (s[i] >= 'a' && s[i] <= 'z');
            notes.letters.upper += upper;
            notes.adjacentUpper = notes.adjacentUpper || (upper && notes.previousUpper);
            notes.previousUpper = upper;
            o[size++] = upper ? std::uint8_t(s[i] + ('a' - 'A')) : s[i];
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0 || c == 0x130 || c == 0x3A3) return false;
        const std::uint8_t flags = characterFlags(char32_t(c));
        notes.counted = notes.counted && (flags & standsAlone);
        const bool upper = flags & uppercase;
        notes.adjacentUpper = notes.adjacentUpper || (upper && notes.previousUpper);
        notes.previousUpper = upper;
        if (flags & letter) {
            ++notes.letters.letters;
            notes.letters.upper += (flags & uppercase) ? 1 : 0;
        }
        const UChar32 lower = c < UChar32(characterFlagTableSize)
                                  ? UChar32(lowerTable()[std::size_t(c)])
                                  : u_tolower(c);
        notes.plainNfc = notes.plainNfc && lower < UChar32(characterFlagTableSize) &&
                         (characterFlagTable[std::size_t(lower)] & nfcInert);
        U8_APPEND_UNSAFE(o, size, lower);
    }
    out.resize(std::size_t(size));
    return true;
}

}  // namespace

std::string lowercased(std::string_view utf8) {
    std::string out;
    lowercaseInto(utf8, out);
    return out;
}

void lowercaseInto(std::string_view utf8, std::string& out) {
    LoweringNotes notes;
    if (lowercasedByCodePoint(utf8, out, notes)) return;
    out = icuLowercased(utf8);
}

namespace {

std::string icuLowercased(std::string_view utf8) {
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

}  // namespace

namespace {

// True when every code point is in NFC and combines with nothing (most text below U+0800):
// ICU's quick check answers the same, more slowly.
bool isPlainlyNfc(std::string_view utf8) {
    return everyNonAsciiCodePoint(utf8, [](UChar32 c) {
        return c >= 0 && char32_t(c) < characterFlagTableSize &&
               (characterFlagTable[std::size_t(c)] & nfcInert);
    });
}

}  // namespace

std::string nfc(std::string_view utf8) {
    if (isPlainlyNfc(utf8)) return std::string(utf8);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(utf8);
    const icu::StringPiece piece(utf8.data(), int32_t(utf8.size()));
    if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(utf8);
    status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
    return U_FAILURE(status) ? std::string(utf8) : out;
}

namespace {

// Splits `list.text` into words, walking clusters; `list.clusterStart` holds only its end.
void splitClusters(TokenList& list) {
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
}

// The same, one cluster per code point (CR LF one cluster as well), where `list.clusterStart`
// stays empty; false, with `list` as it was, when a code point joins a neighbour or the text
// is not UTF-8.
bool splitCodePoints(TokenList& list) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(list.text.data());
    const auto length = std::int32_t(list.text.size());
    std::int32_t wordBegin = -1;
    for (std::int32_t i = 0; i < length;) {
        if (length - i >= 8) {
            const std::uint64_t v = eightBytes(s + i);
            if ((v & highBits) == 0) {
                // Eight ASCII bytes: a bit per byte that is a letter or a digit, then the bytes
                // where that changes from the byte before.
                const std::uint64_t digits =
                    (v + onesBytes * (0x80 - '0')) & ~(v + onesBytes * (0x80 - '9' - 1)) & highBits;
                const std::uint64_t inWord = (letterBits(v) | digits) >> 7;
                std::uint64_t changes =
                    (inWord ^ (inWord << 8 | (wordBegin >= 0 ? 1 : 0))) & onesBytes;
                while (changes != 0) {
                    const auto at = i + std::int32_t(__builtin_ctzll(changes) / 8);
                    if (wordBegin < 0) {
                        wordBegin = at;
                    } else {
                        list.spans.push_back({std::size_t(wordBegin), std::size_t(at - wordBegin)});
                        wordBegin = -1;
                    }
                    changes &= changes - 1;
                }
                i += 8;
                continue;
            }
        }
        const std::int32_t start = i;
        UChar32 c = s[i];
        if (c < 0x80)
            ++i;
        else
            U8_NEXT(s, i, length, c);
        const std::uint8_t flags = c < 0 ? 0 : characterFlags(char32_t(c));
        if (!(flags & standsAlone)) {
            list.spans.clear();
            return false;
        }
        if (c == '\r' && i < length && s[i] == '\n') ++i;
        const bool inWord = flags & (letter | number);
        if (inWord && wordBegin < 0) wordBegin = start;
        if (!inWord && wordBegin >= 0) {
            list.spans.push_back({std::size_t(wordBegin), std::size_t(start - wordBegin)});
            wordBegin = -1;
        }
    }
    if (wordBegin >= 0)
        list.spans.push_back({std::size_t(wordBegin), std::size_t(length - wordBegin)});
    return true;
}

}  // namespace

TokenList tokenize(std::string_view utf8) {
    TokenList list;
    tokenize(utf8, list);
    return list;
}

void tokenize(std::string_view utf8, TokenList& list) {
    tokenize(utf8, list, nullptr);
}

void tokenize(std::string_view utf8, TokenList& list, LetterCount* letters) {
    LoweringNotes notes;
    if (!lowercasedByCodePoint(utf8, list.text, notes)) {
        list.text = icuLowercased(utf8);
        notes.plainNfc = isPlainlyNfc(list.text);
        notes.counted = false;
        notes.adjacentUpper = true;  // not known
    }
    list.adjacentCapitals = notes.adjacentUpper;
    if (letters) *letters = notes.counted ? notes.letters : countLetters(utf8);
    if (!notes.plainNfc) list.text = nfc(list.text);
    list.spans.clear();
    list.clusterStart.clear();
    list.hashes.clear();
    if (!splitCodePoints(list)) {
        list.clusterStart.assign(list.text.size() + 1, false);
        list.clusterStart.back() = true;
        splitClusters(list);
    }
    list.hashes.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) list.hashes[i] = WordHash{}(list.word(i));
}

}  // namespace tone::analysis

namespace tone::analysis {
namespace {

// For each code point below U+0800: its lower case, when that is below U+0800 too, in NFC,
// combines with nothing and stands alone as a cluster, and whether it is part of a word; so
// that text made only of such code points splits into words one code point at a time.
struct PlainLower {
    char16_t lower = 0;
    bool plain = false;
    bool word = false;
};

const std::array<PlainLower, characterFlagTableSize>& plainLowerTable() {
    static const auto table = [] {
        std::array<PlainLower, characterFlagTableSize> out{};
        for (char32_t c = 0; c < characterFlagTableSize; ++c) {
            if (c == 0x130 || c == 0x3A3) continue;  // lower-cased by context or to two
            const auto lower = char32_t(u_tolower(UChar32(c)));
            if (lower >= characterFlagTableSize) continue;
            const std::uint8_t flags = characterFlagTable[lower];
            if (!(flags & standsAlone) || (lower >= 0x80 && !(flags & nfcInert))) continue;
            out[c] = {char16_t(lower), true, (flags & (letter | number)) != 0};
        }
        return out;
    }();
    return table;
}

}  // namespace

void splitWords(std::string_view utf8, std::string& words, std::vector<std::uint32_t>& ends) {
    words.clear();
    ends.clear();
    const auto& table = plainLowerTable();
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = std::int32_t(utf8.size());
    bool inWord = false;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c = s[i];
        if (c < 0x80)
            ++i;
        else
            U8_NEXT(s, i, length, c);
        if (c < 0 || char32_t(c) >= characterFlagTableSize || !table[std::size_t(c)].plain) {
            // Text that joins, changes length, needs composing or is not UTF-8: the full walk.
            words.clear();
            ends.clear();
            const TokenList list = tokenize(tone::text::validUtf8(utf8));
            for (std::size_t w = 0; w < list.size(); ++w) {
                words.append(list.word(w));
                ends.push_back(std::uint32_t(words.size()));
            }
            return;
        }
        const PlainLower& entry = table[std::size_t(c)];
        if (entry.word) {
            if (entry.lower < 0x80) {
                words += char(entry.lower);
            } else {
                words += char(0xC0 | (entry.lower >> 6));
                words += char(0x80 | (entry.lower & 0x3F));
            }
            inWord = true;
        } else if (inWord) {
            ends.push_back(std::uint32_t(words.size()));
            inWord = false;
        }
    }
    if (inWord) ends.push_back(std::uint32_t(words.size()));
}

}  // namespace tone::analysis
