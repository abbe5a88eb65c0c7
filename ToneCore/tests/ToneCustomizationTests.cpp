#include "ToneCore/ToneCustomization.h"

#include <gtest/gtest.h>

using namespace tone;
using nlohmann::json;

namespace {

Tone builtIn(const char* id, const char* title = "") {
    return {ToneID{id}, "e", title, "i", ToneOrigin::builtIn, false};
}

Tone custom(const char* id, const char* title = "") {
    return {ToneID{id}, "c", title, "ci", ToneOrigin::custom, false};
}

std::vector<std::string> describe(const std::vector<Tone>& tones) {
    std::vector<std::string> out;
    for (const auto& t : tones)
        out.push_back(t.id.rawValue + (t.origin == ToneOrigin::custom ? "*" : ""));
    return out;
}

}  // namespace

TEST(ToneCatalogMerger, HidingAndOrdering) {
    const std::vector<Tone> base{builtIn("a"), builtIn("b"), builtIn("c")};
    struct Case {
        const char* name;
        std::vector<Tone> customTones;
        std::vector<ToneID> order;
        std::set<ToneID> hidden;
        std::vector<std::string> expected;  // ids, "*" marks a custom tone
    };
    const Case cases[] = {
        {"empty customization", {}, {}, {}, {"a", "b", "c"}},
        {"custom tones follow", {custom("x")}, {}, {}, {"a", "b", "c", "x*"}},
        {"hiding an unknown id", {}, {}, {ToneID{"zzz"}}, {"a", "b", "c"}},
        {"hiding removes built-in and custom copies", {custom("b")}, {}, {ToneID{"b"}}, {"a", "c"}},
        {"shared id without order keeps both", {custom("b")}, {}, {}, {"a", "b", "c", "b*"}},
        {"shared id named in order: last copy once",
         {custom("b")},
         {ToneID{"b"}},
         {},
         {"b*", "a", "c"}},
        {"one ordered tone goes first", {custom("x")}, {ToneID{"c"}}, {}, {"c", "a", "b", "x*"}},
        {"ordered hidden id skipped", {}, {ToneID{"b"}, ToneID{"a"}}, {ToneID{"b"}}, {"a", "c"}},
        {"unknown ordered id skipped", {}, {ToneID{"q"}, ToneID{"b"}}, {}, {"b", "a", "c"}},
        {"id ordered twice appears twice",
         {},
         {ToneID{"c"}, ToneID{"c"}},
         {},
         {"c", "c", "a", "b"}},
        {"ids compare case-sensitively", {}, {ToneID{"C"}}, {ToneID{"A"}}, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        ToneCustomization customization;
        customization.customTones = c.customTones;
        customization.order = c.order;
        customization.hidden = c.hidden;
        EXPECT_EQ(describe(ToneCatalogMerger::merge(base, customization)), c.expected) << c.name;
    }
}

TEST(ToneCatalogMerger, OverridesReplaceOnlyPresentFields) {
    Tone translate = builtIn("t", "Translate");
    translate.needsTargetLanguage = true;
    const std::vector<Tone> base{builtIn("a", "A"), translate};
    ToneCustomization customization;
    customization.customTones = {custom("x", "X")};
    customization.overrides = {
        {ToneID{"a"}, ToneOverride{std::nullopt, "Gentle", std::nullopt}},
        {ToneID{"t"}, ToneOverride{"", std::nullopt, "Into French."}},
        {ToneID{"x"}, ToneOverride{"🙂", std::nullopt, std::nullopt}},
        {ToneID{"gone"}, ToneOverride{"!", "!", "!"}},
    };
    const auto merged = ToneCatalogMerger::merge(base, customization);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0], (Tone{ToneID{"a"}, "e", "Gentle", "i", ToneOrigin::builtIn, false}));
    EXPECT_EQ(merged[1],
              (Tone{ToneID{"t"}, "", "Translate", "Into French.", ToneOrigin::builtIn, true}));
    EXPECT_EQ(merged[2], (Tone{ToneID{"x"}, "🙂", "X", "ci", ToneOrigin::custom, false}));
}

TEST(ToneCatalogMerger, EmptyCustomizationReturnsBuiltInTonesUnchanged) {
    const std::vector<Tone> base{builtIn("a", "A"), builtIn("a", "A2"), builtIn("b")};
    EXPECT_EQ(ToneCatalogMerger::merge(base, ToneCustomization::empty()), base);
}

TEST(ToneOverride, JsonLeavesAbsentFieldsOut) {
    EXPECT_EQ(ToneOverride{}.toJson(), json::object());
    EXPECT_EQ((ToneOverride{std::nullopt, "T", ""}.toJson()),
              json::parse(R"({"title": "T", "instruction": ""})"));
    EXPECT_EQ(ToneOverride::fromJson(json::object()).value(), ToneOverride{});
    EXPECT_EQ(ToneOverride::fromJson(json::parse(R"({"emoji": null, "title": "T"})")).value(),
              (ToneOverride{std::nullopt, "T", std::nullopt}));
    EXPECT_FALSE(ToneOverride::fromJson(json::parse(R"({"title": 1})")).ok());
    EXPECT_FALSE(ToneOverride::fromJson(json::array()).ok());
}

TEST(ToneCustomization, JsonRoundTrip) {
    ToneCustomization customization;
    customization.customTones = {custom("mine", "Mine")};
    customization.overrides = {
        {ToneID{"softer"}, ToneOverride{std::nullopt, "Kind", std::nullopt}}};
    customization.order = {ToneID{"mine"}, ToneID{"softer"}};
    customization.hidden = {ToneID{"shorter"}};
    const json encoded = customization.toJson();
    EXPECT_TRUE(encoded["overrides"].is_object());
    EXPECT_EQ(encoded["overrides"]["softer"], json::parse(R"({"title": "Kind"})"));
    EXPECT_EQ(encoded["hidden"], json::parse(R"(["shorter"])"));
    EXPECT_EQ(ToneCustomization::fromJson(encoded).value(), customization);
    EXPECT_EQ(ToneCustomization::fromJson(ToneCustomization::empty().toJson()).value(),
              ToneCustomization::empty());
}

TEST(ToneCustomization, ReadingIsStrict) {
    const json valid = json::parse(R"({"customTones": [], "overrides": {"a": {}},
                                       "order": ["b"], "hidden": ["c", "c"]})");
    const auto read = ToneCustomization::fromJson(valid);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().hidden, (std::set<ToneID>{ToneID{"c"}}));
    EXPECT_EQ(read.value().overrides.at(ToneID{"a"}), ToneOverride{});

    for (const char* key : {"customTones", "overrides", "order", "hidden"}) {
        json broken = valid;
        broken.erase(key);
        const auto decoded = ToneCustomization::fromJson(broken);
        ASSERT_FALSE(decoded.ok()) << key;
        EXPECT_NE(decoded.error().description.find(key), std::string::npos);
    }
    const char* wrong[] = {
        R"({"customTones": [{"id": "x"}], "overrides": {}, "order": [], "hidden": []})",
        R"({"customTones": [], "overrides": [], "order": [], "hidden": []})",
        R"({"customTones": [], "overrides": {"a": {"title": 2}}, "order": [], "hidden": []})",
        R"({"customTones": [], "overrides": {}, "order": [1], "hidden": []})",
        R"({"customTones": [], "overrides": {}, "order": [], "hidden": null})",
    };
    for (const char* text : wrong)
        EXPECT_FALSE(ToneCustomization::fromJson(json::parse(text)).ok()) << text;
}
