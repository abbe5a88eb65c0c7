#include <gtest/gtest.h>

#include "ToneCore/Text.h"
#include "ToneEngine/PartialJSONString.h"

namespace tone {
namespace {

struct PartialCase {
    const char* name;
    std::string json;
    std::optional<std::string> final;
};

const std::vector<PartialCase> cases{
    {"plain", R"({"rewritten": "Thanks for the update."})", "Thanks for the update."},
    {"escapes", R"({"rewritten":"a \"quote\"\\ back\/slash\nline\ttab"})",
     "a \"quote\"\\ back/slash\nline\ttab"},
    {"unicode escapes", R"({"rewritten":"caf\u00e9 \u20AC"})", "caf\u00e9 \u20ac"},
    {"surrogate pair", R"({"rewritten":"ok \ud83d\ude00!"})", "ok \U0001F600!"},
    {"lone surrogates", R"({"rewritten":"a\ud83d b\ude00c"})", "a\uFFFD b\uFFFDc"},
    {"raw multi-byte", "{\"rewritten\":\"Привіт 👋 ok\"}", "Привіт 👋 ok"},
    {"other members first", R"({"note":{"a":[1,"}",{"rewritten":"x"}]},"n":3,"rewritten":"yes"})",
     "yes"},
    {"escaped key text", R"({"x":"\"rewritten\": \"no\"","rewritten":"right"})", "right"},
    {"not a string", R"({"rewritten":null,"other":"z"})", std::nullopt},
    {"missing", R"({"other":"z"})", std::nullopt},
};

TEST(PartialJSONStringTests, WholeDocuments) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PartialJSONString reader("rewritten");
        reader.feed(c.json);
        EXPECT_EQ(reader.value(), c.final);
        EXPECT_EQ(reader.isComplete(), c.final.has_value() || c.json.ends_with("}"));
    }
}

// Fed one byte at a time, every answer is a whole-character prefix of the final text and the
// text never shrinks.
TEST(PartialJSONStringTests, ByteByByteNeverShowsBrokenCharactersOrHalfEscapes) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PartialJSONString reader("rewritten");
        std::string last;
        for (char byte : c.json) {
            reader.feed(std::string_view(&byte, 1));
            auto now = reader.value();
            if (!now) continue;
            ASSERT_EQ(text::validUtf8(*now), *now);
            ASSERT_TRUE(now->starts_with(last)) << *now;
            ASSERT_TRUE(c.final && c.final->starts_with(*now)) << *now;
            last = *now;
        }
        EXPECT_EQ(reader.value(), c.final);
    }
}

TEST(PartialJSONStringTests, ValueIsAbsentUntilTheStringBegins) {
    PartialJSONString reader("rewritten");
    reader.feed("{\"rewritten\"");
    EXPECT_EQ(reader.value(), std::nullopt);
    reader.feed(" : ");
    EXPECT_EQ(reader.value(), std::nullopt);
    reader.feed("\"");
    EXPECT_EQ(reader.value(), "");
    reader.feed("Hi \\u00");
    EXPECT_EQ(reader.value(), "Hi ");
    reader.feed("e9");
    EXPECT_EQ(reader.value(), "Hi \u00e9");
    EXPECT_FALSE(reader.isComplete());
    reader.feed("\"}");
    EXPECT_TRUE(reader.isComplete());
}

}  // namespace
}  // namespace tone
