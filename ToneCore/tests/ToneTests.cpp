#include "ToneCore/Tone.h"

#include <gtest/gtest.h>

#include <map>

using nlohmann::json;
using tone::LanguageCode;
using tone::Tone;
using tone::ToneID;
using tone::ToneOrigin;

TEST(LanguageCode, LowerCasesOnEveryWayIn) {
    EXPECT_EQ(LanguageCode("PT-BR").rawValue(), "pt-br");
    EXPECT_EQ(LanguageCode("PT-BR"), LanguageCode("pt-br"));
    EXPECT_EQ(LanguageCode::fromJson(json("EN")).value(), LanguageCode::english());
    EXPECT_EQ(LanguageCode("\xC3\x89W").rawValue(), "\xC3\xA9w");  // Unicode, not ASCII only
    EXPECT_EQ(LanguageCode("de").toJson(), json("de"));
    EXPECT_FALSE(LanguageCode::fromJson(json(3)).ok());
    EXPECT_FALSE(LanguageCode::fromJson(json(nullptr)).ok());
}

TEST(LanguageCode, BaseIsThePartBeforeTheFirstSeparator) {
    struct Case {
        const char* code;
        const char* base;
    };
    const Case cases[] = {
        {"pt-br", "pt"}, {"zh_hant", "zh"}, {"yue", "yue"}, {"SR-Latn_RS", "sr"},
        {"-x", ""},      {"_", ""},         {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageCode(c.code).base(), c.base) << c.code;
}

TEST(LanguageCode, NamesComeFromLocaleDataAndFallBack) {
    struct Case {
        const char* code;
        const char* english;
        const char* native;
    };
    const Case cases[] = {
        {"de", "German", "Deutsch"},
        {"fr", "French",
         "fran\xC3\xA7"
         "ais"},
        {"pt-br", "Portuguese", "portugu\xC3\xAAs"},
        {"en", "English", "English"},
        {"zzz", "zzz", "zzz"},        // no locale knows it: the code itself
        {"-x", "-x", "-x"},           // no language part at all
        {"jbo", "Lojban", "Lojban"},  // named in English only: native falls back
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageCode(c.code).englishName(), c.english) << c.code;
        EXPECT_EQ(LanguageCode(c.code).nativeName(), c.native) << c.code;
    }
}

TEST(ToneID, KeepsCaseAndIsABareString) {
    const ToneID id{"Softer"};
    EXPECT_EQ(id.rawValue, "Softer");
    EXPECT_NE(id, ToneID{"softer"});
    EXPECT_EQ(id.toJson(), json("Softer"));
    EXPECT_EQ(ToneID::fromJson(json("Softer")).value(), id);
    EXPECT_FALSE(ToneID::fromJson(json::array()).ok());
}

TEST(ToneID, KeyedDictionariesAreJsonObjects) {
    const std::map<ToneID, int> counts{{ToneID{"softer"}, 2}, {ToneID{"Fix English"}, 5}};
    const json encoded = tone::toneIDMapToJson(counts);
    EXPECT_EQ(encoded, json::parse(R"({"softer": 2, "Fix English": 5})"));
    EXPECT_EQ(tone::toneIDMapFromJson<int>(encoded).value(), counts);

    const auto tones = tone::toneIDMapFromJson<Tone>(json::parse(
        R"({"x": {"id": "y", "emoji": "", "title": "", "instruction": "", "origin": "custom",
            "needsTargetLanguage": false}})"));
    ASSERT_TRUE(tones.ok());
    EXPECT_EQ(tones.value().at(ToneID{"x"}).id, ToneID{"y"});

    EXPECT_FALSE(tone::toneIDMapFromJson<int>(json::parse(R"(["softer", 2])")).ok());
    const auto badValue = tone::toneIDMapFromJson<int>(json::parse(R"({"softer": "two"})"));
    ASSERT_FALSE(badValue.ok());
    EXPECT_NE(badValue.error().description.find("softer"), std::string::npos);
    EXPECT_TRUE(tone::toneIDMapFromJson<std::string>(json::object()).value().empty());
}

TEST(ToneOrigin, RawValuesAreTheCaseNames) {
    EXPECT_EQ(tone::rawValue(ToneOrigin::builtIn), "builtIn");
    EXPECT_EQ(tone::rawValue(ToneOrigin::custom), "custom");
    EXPECT_EQ(tone::toneOriginFromRawValue("builtIn"), ToneOrigin::builtIn);
    EXPECT_EQ(tone::toneOriginFromRawValue("BuiltIn"), std::nullopt);
}

namespace {

json toneJson() {
    return json::parse(R"({"id": "softer", "emoji": "🕊️", "title": "Softer",
        "instruction": "Be kind.", "origin": "builtIn", "needsTargetLanguage": false})");
}

}  // namespace

TEST(Tone, JsonRoundTripsWithAllSixKeys) {
    const Tone tone{ToneID{"translate"}, "🌐", "Translate", "Translate it.",
                    ToneOrigin::custom,  true};
    const json encoded = tone.toJson();
    EXPECT_EQ(encoded.size(), 6u);
    EXPECT_EQ(encoded["origin"], "custom");
    EXPECT_EQ(encoded["needsTargetLanguage"], true);
    EXPECT_EQ(Tone::fromJson(encoded).value(), tone);
    EXPECT_EQ(Tone::fromJson(toneJson()).value().origin, ToneOrigin::builtIn);
}

TEST(Tone, StrictDecodingFailsTheWholeValue) {
    struct Case {
        const char* key;
        json value;
        bool remove;
    };
    const Case cases[] = {
        {"origin", nullptr, true},
        {"needsTargetLanguage", nullptr, true},
        {"needsTargetLanguage", nullptr, false},  // null is not a Boolean here
        {"needsTargetLanguage", 1, false},
        {"origin", "system", false},
        {"id", 7, false},
        {"title", nullptr, true},
    };
    for (const auto& c : cases) {
        json document = toneJson();
        if (c.remove)
            document.erase(c.key);
        else
            document[c.key] = c.value;
        const auto decoded = Tone::fromJson(document);
        ASSERT_FALSE(decoded.ok()) << document.dump();
        EXPECT_NE(decoded.error().description.find(c.key), std::string::npos)
            << decoded.error().description;
    }
    EXPECT_FALSE(Tone::fromJson(json::array()).ok());
}
