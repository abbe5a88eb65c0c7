/*
 * Checks Base64 encoding and decoding against fixed strings, and checks that random identifiers
 * print in a form that reads back to an equal value. A failed decode shows up as an empty
 * optional, not as an exception.
 */
#include "ToneCore/Base64.h"
#include "ToneCore/Uuid.h"

#include <gtest/gtest.h>

TEST(Base64, EncodesWithPaddingAndDecodesStrictly) {
    using tone::base64::decode;
    using tone::base64::encode;
    EXPECT_EQ(encode(std::string_view("ab")), "YWI=");
    EXPECT_EQ(encode(std::string_view("abc")), "YWJj");
    EXPECT_EQ(encode(std::string_view("")), "");
    // Four bytes leave one over after a group of three, so this round trip covers double padding,
    // a zero byte and bytes above 0x7F.
    const std::vector<std::uint8_t> bytes{0x00, 0xFF, 0x10, 0x80};
    EXPECT_EQ(decode(encode(bytes)), bytes);
    EXPECT_FALSE(decode("YWI").has_value());    // wrong length
    EXPECT_FALSE(decode("YW=I").has_value());   // padding inside
    EXPECT_FALSE(decode("Y!I=").has_value());   // outside the alphabet
}

TEST(Uuid, RandomIdentifiersAreVersionFourInUpperCase) {
    const auto id = tone::Uuid::random();
    const std::string text = id.string();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 is the version digit. Index 19 holds the variant, whose top bits 10 leave just 8,
    // 9, A or B.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
    for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'f');
    EXPECT_EQ(tone::Uuid::fromString(text), id);
    EXPECT_NE(tone::Uuid::random(), id);
}
