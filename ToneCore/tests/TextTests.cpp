#include "ToneCore/Text.h"

#include <gtest/gtest.h>

using namespace tone::text;

TEST(Text, GraphemesCountUserPerceivedCharacters) {
    struct Case { const char* text; std::size_t count; };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"e\xCC\x81", 1},                              // e + combining acute
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},       // thumbs up + skin tone
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},       // flag (two regional indicators)
        {"\xD0\xBF\xD1\x80\xD0\xB8", 3},               // Cyrillic
        {"a\r\nb", 3},                                  // CR LF is one cluster
    };
    for (const auto& c : cases) EXPECT_EQ(graphemeCount(c.text), c.count) << c.text;
}

TEST(Text, PrefixCutsOnClusterBoundaries) {
    EXPECT_EQ(prefixGraphemes("abc", 2), "ab");
    EXPECT_EQ(prefixGraphemes("abc", 10), "abc");
    EXPECT_EQ(prefixGraphemes("e\xCC\x81x", 1), "e\xCC\x81");
    EXPECT_EQ(prefixGraphemes("abc", 0), "");
}

TEST(Text, LowercasingIsUnicodeAware) {
    EXPECT_EQ(lowercased("PT-BR"), "pt-br");
    EXPECT_EQ(lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");   // ÉTÉ
    EXPECT_EQ(lowercased("\xD0\x9F\xD0\xA0\xD0\x98"), "\xD0\xBF\xD1\x80\xD0\xB8");
}

TEST(Text, TrimmingRemovesUnicodeSpaceAndLineBreaks) {
    EXPECT_EQ(trimmed("  \t\n hi there \r\n"), "hi there");
    EXPECT_EQ(trimmed("\xC2\xA0x\xE2\x80\x83"), "x");   // NBSP, em space
    EXPECT_EQ(trimmed(" \n "), "");
    EXPECT_EQ(trimmedHorizontal(" \tde\n "), "de\n");
    EXPECT_EQ(trimmedHorizontal("\xE3\x80\x80" "de\xC2\xA0"), "de");  // ideographic space, NBSP
    EXPECT_EQ(trimmedHorizontal("\nde"), "\nde");
}

TEST(Text, WhitespaceAnywhere) {
    EXPECT_FALSE(containsWhitespace("sk-abc"));
    EXPECT_TRUE(containsWhitespace("sk abc"));
    EXPECT_TRUE(containsWhitespace("sk\xC2\xA0" "abc"));
    EXPECT_TRUE(containsWhitespace("sk\nabc"));
}

TEST(Text, FoldingIgnoresCaseAndAccents) {
    EXPECT_EQ(folded("\xC3\x89" "clair"), "eclair");
    EXPECT_EQ(folded("Portugu\xC3\xAAs"), "portugues");
    EXPECT_EQ(folded("STRASSE"), folded("stra\xC3\x9F" "e"));
    EXPECT_EQ(folded("\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"),
              folded("\xD1\x80\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"));
}

TEST(Text, InvalidUtf8BecomesReplacementCharacter) {
    EXPECT_EQ(validUtf8("ok"), "ok");
    EXPECT_EQ(validUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(validUtf8("\xC3"), "\xEF\xBF\xBD");
}
