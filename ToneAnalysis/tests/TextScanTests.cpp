#include "TextScan.h"
#include "ToneCore/Text.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>

#include <string>
#include <vector>

using namespace tone::analysis;

namespace {

std::string utf8(char32_t c) {
    std::string out;
    char bytes[U8_MAX_LENGTH];
    std::int32_t size = 0;
    U8_APPEND_UNSAFE(bytes, size, c);
    return out.append(bytes, std::size_t(size));
}

bool isScalar(char32_t c) {
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

std::string icuNfc(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    icu::Normalizer2::getNFCInstance(status)->normalizeUTF8(
        0, icu::StringPiece(text.data(), std::int32_t(text.size())), sink, nullptr, status);
    return out;
}

}  // namespace

// Lower-casing and NFC take shortcuts for most text; both must give what ICU gives.
TEST(TextScan, LowerCasingAndNfcAgreeWithIcuForEveryCodePoint) {
    for (char32_t c = 0; c < 0x20000; ++c) {
        if (!isScalar(c)) continue;
        const std::string alone = "A" + utf8(c) + "b";
        ASSERT_EQ(lowercased(alone), tone::text::lowercased(alone)) << std::hex << std::uint32_t(c);
        for (const std::string& text : {alone, utf8(c) + "\u0301", "e" + utf8(c)})
            ASSERT_EQ(nfc(text), icuNfc(text)) << std::hex << std::uint32_t(c);
    }
    for (const char* text : {
             "ΟΔΟΣ ΣΑΣ. Σ",    // final and medial sigma
             "İSTANBUL, İyi",  // a capital I with a dot becomes two code points
             "ȺȾ grows Ⱥ",     // lower case takes more bytes
             "Ǆ ǅ ǈ",          // title case letters
             "Ünïcödé ÀÉÎÕÜ ДОБРИЙ День",
             "e\u0301 \u1E9B\u0323 \u0436\u0306 ",  // combining marks: NFC composes
         }) {
        EXPECT_EQ(lowercased(text), tone::text::lowercased(text)) << text;
        EXPECT_EQ(nfc(text), icuNfc(text)) << text;
    }
    EXPECT_EQ(lowercased("AB\xFF\xC3"), "ab\xFF\xC3");  // not UTF-8: ICU's answer, bytes kept
}

TEST(TextScan, TrimmedAgreesWithTheSharedTrim) {
    for (const char* text : {
             "",
             "   ",
             "plain",
             "  two words \t",
             "\n\r\nline\r\n",
             "\u3000\u00A0wide\u2003\u2028",  // white space beyond ASCII
             "\u0085x\u200B",                 // a zero-width space is not white space
             "\xFF x \xC3",                   // not UTF-8: replaced
             " \xE2\x80 cut short",
         })
        EXPECT_EQ(trimmed(text), tone::text::trimmed(text)) << text;
}

TEST(TextScan, SplitsWordsAtClusterBoundaries) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"Hello, World!", {"hello", "world"}},
        {"a\r\nb\n\nc", {"a", "b", "c"}},
        {"x1 2y -- 3", {"x1", "2y", "3"}},
        {"ДОБРИЙ-день", {"добрий", "день"}},
        {"E\u0301te\u0301 ok", {"\u00E9t\u00E9", "ok"}},                    // composed by NFC
        {"abc def aq\u0301b", {"abc", "def", "aq\u0301b"}},                 // a joining mark, late
        {"\u00BFQue\u0301?\U0001F44D\U0001F3FD fin", {"qu\u00E9", "fin"}},  // an emoji cluster
        {"", {}},
    };
    for (const auto& c : cases) {
        const TokenList list = tokenize(c.text);
        std::vector<std::string> words;
        for (std::size_t i = 0; i < list.size(); ++i) words.emplace_back(list.word(i));
        EXPECT_EQ(words, c.words) << c.text;
    }
    const TokenList joined = tokenize("abc aq\u0301b");  // q and the accent are one cluster
    const std::pair<std::size_t, bool> boundaries[] = {{1, true}, {2, false}, {4, true}, {5, true}};
    for (const auto& [length, boundary] : boundaries)
        EXPECT_EQ(joined.boundaryAt(1, length), boundary) << length;
    const TokenList crlf = tokenize("a\r\nb");
    EXPECT_FALSE(crlf.clusterBeginsAt(2));  // CR LF is one cluster
}

// List entries are split one code point at a time where that gives what the full walk gives.
TEST(TextScan, SplittingAnEntryFindsTheWordsOfTheFullWalk) {
    std::vector<std::string> entries;
    for (char32_t c = 0; c < 0x3000; ++c)
        if (isScalar(c)) entries.push_back("Ab" + utf8(c) + "c " + utf8(c) + "-D" + utf8(c));
    for (const char* entry : {
             "ΟΔΟΣ ΣΑΣ. Σ",
             "İSTANBUL, İyi",
             "ȺȾ grows Ⱥ",
             "Ǆ ǅ ǈ",
             "e\u0301 \u1E9B\u0323",
             "you're such an idiot",
             "  Du   Trottel!  ",
             "\r\nline\r\nbreaks\r",
             "",
             "***",
             "👍🏽 thumbs 👨‍👩‍👧 family",
             "日本語のテキスト",
             "AB\xFF\xC3 broken",
         })
        entries.emplace_back(entry);
    std::string words;
    std::vector<std::uint32_t> ends;
    for (const auto& entry : entries) {
        splitWords(entry, words, ends);
        const TokenList expected = tokenize(tone::text::validUtf8(entry));
        ASSERT_EQ(ends.size(), expected.size()) << entry;
        for (std::size_t i = 0, begin = 0; i < ends.size(); begin = ends[i++])
            ASSERT_EQ(words.substr(begin, ends[i] - begin), expected.word(i)) << entry;
    }
}

// Eight ASCII bytes are read at once where that is exact; at every offset and across the eight
// bytes' edges, the results are those of a walk one code point at a time.
TEST(TextScan, EightByteShortcutsAgreeWithTheWalkByCodePoint) {
    std::string ascii;
    for (char c = 1; c > 0; ++c) ascii += c;
    const std::string samples[] = {ascii,
                                   "Hello WORLD, it's 9 PM!! Ok?",
                                   "ab\xC3\x89\xC3\xA9 XY z",
                                   "\xD0\x9F\xD0\xA0\xD0\x98 \xD0\xBC\xD0\xB8\xD1\x80 TEST",
                                   "abcdefgHIjklmnopqrstu vwxyz",
                                   "Hello World, A b C d\xC3\x89 Ok \xC3\x89X"};
    for (const auto& sample : samples)
        for (std::size_t offset = 0; offset < 9; ++offset)
            for (std::size_t end = sample.size(); end + 9 > sample.size() && end > offset; --end) {
                const std::string text = sample.substr(offset, end - offset);
                const auto continues = [&](std::size_t at) {
                    return at < sample.size() && (std::uint8_t(sample[at]) & 0xC0) == 0x80;
                };
                if (continues(offset) || continues(end)) continue;  // UTF-8 cut in two
                ASSERT_EQ(lowercased(text), tone::text::lowercased(text)) << text;
                bool adjacentUpper = false, previousUpper = false;
                for (std::int32_t i = 0; i < std::int32_t(text.size());) {
                    UChar32 c;
                    U8_NEXT(text.data(), i, std::int32_t(text.size()), c);
                    const bool upper = characterFlags(char32_t(c)) & uppercase;
                    adjacentUpper = adjacentUpper || (upper && previousUpper);
                    previousUpper = upper;
                }
                std::size_t letters = 0, upper = 0;
                eachGrapheme(text, [&](const Grapheme& g) {
                    if (!isLetter(g.first)) return;
                    ++letters;
                    upper += (characterFlags(g.first) & uppercase) ? 1 : 0;
                });
                const LetterCount count = countLetters(text);
                EXPECT_EQ(count.letters, letters) << text;
                EXPECT_EQ(count.upper, upper) << text;
                // Splitting and counting on the way agree with the entry splitter, which walks
                // one code point at a time.
                TokenList list;
                LetterCount counted;
                tokenize(text, list, &counted);
                EXPECT_EQ(counted.letters, letters) << text;
                EXPECT_EQ(counted.upper, upper) << text;
                EXPECT_EQ(list.adjacentCapitals, adjacentUpper) << text;
                std::string words;
                std::vector<std::uint32_t> ends;
                splitWords(text, words, ends);
                ASSERT_EQ(list.size(), ends.size()) << text;
                for (std::size_t w = 0, begin = 0; w < ends.size(); begin = ends[w++])
                    EXPECT_EQ(list.word(w), words.substr(begin, ends[w] - begin)) << text;
                EXPECT_EQ(trimmed(text), tone::text::trimmed(text)) << text;
            }
}
