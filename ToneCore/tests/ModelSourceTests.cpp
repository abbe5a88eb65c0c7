#include "ToneCore/ModelSource.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tone;
using nlohmann::json;

namespace {

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A key of exactly `length` user-perceived characters, prefix included.
std::string keyOfLength(std::string_view prefix, std::size_t length,
                        std::string_view filler = "a") {
    return std::string(prefix) + repeat(filler, length - prefix.size());
}

}  // namespace

TEST(ModelSource, RowsOfTheSourceTable) {
    struct Row {
        ModelSource source;
        const char* raw;
        const char* displayName;
        const char* model;
        const char* detection;
        std::optional<CloudVendor> cloud;
        std::optional<CLIVendor> cli;
    };
    const Row rows[] = {
        {ModelSource::onDevice, "onDevice", "On-device (local model)", "", "", {}, {}},
        {ModelSource::anthropic,
         "anthropic",
         "Anthropic API",
         "claude-opus-5",
         "claude-haiku-4-5",
         CloudVendor::anthropic,
         {}},
        {ModelSource::openAI,
         "openAI",
         "OpenAI API",
         "gpt-5.5",
         "gpt-5.1-mini",
         CloudVendor::openAI,
         {}},
        {ModelSource::claudeCode,
         "claudeCode",
         "Claude Code",
         "opus",
         "haiku",
         {},
         CLIVendor::claudeCode},
        {ModelSource::codex, "codex", "Codex", "", "", {}, CLIVendor::codex},
    };
    ASSERT_EQ(std::size(rows), allModelSources.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allModelSources[i], row.source);
        EXPECT_EQ(rawValue(row.source), row.raw);
        EXPECT_EQ(modelSourceFromRawValue(row.raw), row.source);
        EXPECT_EQ(displayName(row.source), row.displayName);
        EXPECT_EQ(defaultModel(row.source), row.model);
        EXPECT_EQ(defaultDetectionModel(row.source), row.detection);
        EXPECT_EQ(defaultContextModel(row.source), row.detection);
        EXPECT_EQ(cloudVendor(row.source), row.cloud);
        EXPECT_EQ(cliVendor(row.source), row.cli);
        EXPECT_EQ(isOffDevice(row.source), row.source != ModelSource::onDevice);
        EXPECT_EQ(supportsConversationContext(row.source), row.source == ModelSource::anthropic);
        EXPECT_EQ(toJson(row.source), json(row.raw));
    }
    EXPECT_EQ(selectableModelSources().size(), 5u);
    EXPECT_EQ(modelSource(CloudVendor::openAI), ModelSource::openAI);
    EXPECT_EQ(modelSource(CLIVendor::codex), ModelSource::codex);
}

TEST(ModelSource, DecodingIsExactAndCaseSensitive) {
    EXPECT_EQ(modelSourceFromJson(json("claudeCode")).value(), ModelSource::claudeCode);
    for (const json& bad : {json("OpenAI"), json("ondevice"), json(""), json(1), json(nullptr)}) {
        EXPECT_FALSE(modelSourceFromJson(bad).ok()) << bad.dump();
    }
    EXPECT_EQ(modelSourceFromRawValue("Codex"), std::nullopt);
    EXPECT_EQ(cloudVendorFromJson(json("openAI")).value(), CloudVendor::openAI);
    EXPECT_FALSE(cloudVendorFromJson(json("openai")).ok());
}

TEST(CloudVendor, RowsOfTheVendorTable) {
    EXPECT_EQ(displayName(CloudVendor::anthropic), "Anthropic");
    EXPECT_EQ(displayName(CloudVendor::openAI), "OpenAI");
    EXPECT_EQ(account(CloudVendor::anthropic), "anthropic");
    EXPECT_EQ(account(CloudVendor::openAI), "openai");
    EXPECT_EQ(rawValue(CloudVendor::openAI), "openAI");
    EXPECT_EQ(defaultModel(CloudVendor::openAI), "gpt-5.5");
    EXPECT_EQ(fastModel(CloudVendor::anthropic), "claude-haiku-4-5");
    EXPECT_EQ(keyPlaceholder(CloudVendor::openAI), "Paste your key");
    EXPECT_EQ(keyHelp(CloudVendor::anthropic),
              "Make a key at https://console.anthropic.com/settings/keys, under API keys.");
    EXPECT_EQ(keyHelp(CloudVendor::openAI),
              "Make a key at https://platform.openai.com/api-keys, under API keys.");
    // The API sources are named after their vendor.
    for (auto vendor : allCloudVendors) {
        EXPECT_EQ(displayName(modelSource(vendor)), std::string(displayName(vendor)) + " API");
        EXPECT_EQ(defaultModel(modelSource(vendor)), defaultModel(vendor));
        EXPECT_EQ(defaultDetectionModel(modelSource(vendor)), fastModel(vendor));
    }
}

TEST(CloudVendor, KeyPlausibility) {
    const auto anthropic = CloudVendor::anthropic;
    const auto openAI = CloudVendor::openAI;
    const std::string decomposedE = "e\xCC\x81";  // two code points, one character
    struct Case {
        const char* label;
        CloudVendor vendor;
        std::string key;
        bool plausible;
    };
    const Case cases[] = {
        {"20 characters", anthropic, keyOfLength("sk-ant-", 20), true},
        {"19 characters", anthropic, keyOfLength("sk-ant-", 19), false},
        {"500 characters", anthropic, keyOfLength("sk-ant-", 500), true},
        {"501 characters", anthropic, keyOfLength("sk-ant-", 501), false},
        {"counted in characters, not bytes", anthropic, keyOfLength("sk-ant-", 500, decomposedE),
         true},
        {"19 characters of many bytes", anthropic, keyOfLength("sk-ant-", 19, decomposedE), false},
        {"surrounding spaces and line break", anthropic, "  " + keyOfLength("sk-ant-", 40) + " \n",
         true},
        {"trimmed before counting", anthropic, "   " + keyOfLength("sk-ant-", 19) + "   ", false},
        {"space inside", anthropic, "sk-ant-abcdefghij klmnopqrst", false},
        {"tab inside", anthropic, "sk-ant-abcdefghij\tklmnopqrst", false},
        {"line break inside", anthropic, "sk-ant-abcdefghij\nklmnopqrst", false},
        {"no-break space inside", anthropic, "sk-ant-abcdefghij\xC2\xA0klmnopqrst", false},
        {"empty", anthropic, "", false},
        {"white space only", anthropic, " \n\t ", false},
        {"pasted twice", anthropic, keyOfLength("sk-ant-", 30) + keyOfLength("sk-ant-", 30), false},
        {"prefix again later", anthropic, "sk-ant-abcsk-ant-defghijklmnop", false},
        {"prefix in other case", anthropic, keyOfLength("SK-ANT-", 40), false},
        {"prefix not at the start", anthropic, "x" + keyOfLength("sk-ant-", 40), false},
        {"OpenAI key", anthropic, keyOfLength("sk-proj-", 60), false},
        {"project key", openAI, keyOfLength("sk-proj-", 164), true},
        {"older user key", openAI, keyOfLength("sk-", 51), true},
        {"20 characters", openAI, keyOfLength("sk-", 20), true},
        {"19 characters", openAI, keyOfLength("sk-", 19), false},
        {"501 characters", openAI, keyOfLength("sk-", 501), false},
        {"pasted twice", openAI, keyOfLength("sk-proj-", 40) + keyOfLength("sk-proj-", 40), false},
        {"Anthropic key", openAI, keyOfLength("sk-ant-", 100), false},
        {"no prefix", openAI, repeat("a", 40), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPlausibleKey(c.vendor, c.key), c.plausible)
            << rawValue(c.vendor) << ": " << c.label;
    }
}

TEST(ModelCatalog, ListsPerSource) {
    EXPECT_TRUE(ModelCatalog::options(ModelSource::onDevice).empty());
    EXPECT_TRUE(ModelCatalog::options(ModelSource::codex).empty());
    const auto anthropic = ModelCatalog::options(ModelSource::anthropic);
    ASSERT_EQ(anthropic.size(), 3u);
    EXPECT_EQ(anthropic[1], (ModelOption{"claude-sonnet-5", "Sonnet 5",
                                         "Balanced. Close to Opus on everyday rewrites, "
                                         "noticeably faster and cheaper."}));
    EXPECT_EQ(anthropic[0].hint,
              "Most capable. Best on long, subtle or unusual text \xE2\x80\x94 and the most "
              "expensive.");
    EXPECT_EQ(ModelCatalog::options(ModelSource::openAI)[2].title, "GPT-5.1 mini");
    EXPECT_EQ(ModelCatalog::options(ModelSource::claudeCode)[2].hint,
              "Fastest. Fine for short, straightforward rewrites.");
    // Every non-empty list starts with the source's default and ends with its judge model.
    for (auto source : allModelSources) {
        const auto options = ModelCatalog::options(source);
        if (options.empty()) continue;
        EXPECT_EQ(options.front().id, defaultModel(source)) << rawValue(source);
        EXPECT_EQ(options.back().id, defaultDetectionModel(source)) << rawValue(source);
    }
}

TEST(ModelCatalog, LookupIsPerSourceAndExact) {
    EXPECT_EQ(ModelCatalog::option("sonnet", ModelSource::anthropic), std::nullopt);
    EXPECT_EQ(ModelCatalog::option("sonnet", ModelSource::claudeCode)->title, "Sonnet");
    EXPECT_FALSE(ModelCatalog::contains("GPT-5.5", ModelSource::openAI));
    EXPECT_TRUE(ModelCatalog::contains("gpt-5.5", ModelSource::openAI));

    struct Case {
        const char* id;
        ModelSource source;
        const char* picked;
    };
    const Case cases[] = {
        {"gpt-5.5", ModelSource::anthropic, "claude-opus-5"},
        {"claude-haiku-4-5", ModelSource::anthropic, "claude-haiku-4-5"},
        {"anything", ModelSource::codex, ""},
        {"", ModelSource::openAI, "gpt-5.5"},
        {"haiku", ModelSource::claudeCode, "haiku"},
        {"anything", ModelSource::onDevice, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModelPicker::model(c.id, c.source), c.picked)
            << c.id << " " << rawValue(c.source);
    }
}

TEST(SourceModels, SubscriptStoresUnderRawValues) {
    SourceModels models({{ModelSource::anthropic, "claude-sonnet-5"}});
    EXPECT_EQ(models.bySource,
              (std::map<std::string, std::string>{{"anthropic", "claude-sonnet-5"}}));
    models.set(ModelSource::claudeCode, "haiku");
    EXPECT_EQ(models[ModelSource::claudeCode], "haiku");
    EXPECT_EQ(models[ModelSource::openAI], std::nullopt);
    models.set(ModelSource::anthropic, std::nullopt);
    EXPECT_EQ(models.toJson(), json::parse(R"({"claudeCode": "haiku"})"));
    models.set(ModelSource::openAI, std::nullopt);  // absent stays absent
    EXPECT_EQ(models.bySource.size(), 1u);
}

TEST(SourceModels, ContextModelOnlyForAnthropicAndNeverDefaulted) {
    SourceModels models;
    EXPECT_EQ(models.contextModel(ModelSource::anthropic), std::nullopt);
    models.set(ModelSource::openAI, "gpt-5.1");
    models.set(ModelSource::claudeCode, "opus");
    for (auto source : allModelSources) EXPECT_EQ(models.contextModel(source), std::nullopt);
    models.set(ModelSource::anthropic, "claude-haiku-4-5");
    EXPECT_EQ(models.contextModel(ModelSource::anthropic), "claude-haiku-4-5");
    EXPECT_EQ(models.contextModel(ModelSource::openAI), std::nullopt);
}

TEST(SourceModels, JsonKeepsUnknownKeysAndRejectsNonStrings) {
    const auto stored = json::parse(R"({"anthropic": "claude-sonnet-5", "future": "x"})");
    auto models = SourceModels::fromJson(stored);
    ASSERT_TRUE(models.ok()) << models.error().description;
    EXPECT_EQ(models.value()[ModelSource::anthropic], "claude-sonnet-5");
    EXPECT_EQ(models.value().toJson(), stored);
    EXPECT_EQ(SourceModels().toJson(), json::object());
    EXPECT_TRUE(SourceModels::fromJson(json::object()).ok());

    for (const char* bad : {R"({"anthropic": 5})", R"({"anthropic": null})", R"([])",
                            R"("anthropic")", R"({"a": "b", "c": {"d": "e"}})"}) {
        EXPECT_FALSE(SourceModels::fromJson(json::parse(bad)).ok()) << bad;
    }
}
