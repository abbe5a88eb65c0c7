#include "TestSupport.h"
#include "ToneStorage/FileDefaults.h"
#include "ToneStorage/SettingsKeys.h"
#include "ToneStorage/SettingsStore.h"
#include "ToneStorageTesting/MemoryDefaults.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace tone;
using testdoubles::MemoryDefaults;
using Json = nlohmann::json;

namespace {

const std::vector<LanguageCode> systemLanguages{LanguageCode("de"), LanguageCode("en")};

AppFilter seededFilter() { return AppFilter({FilteredApp{"thunderbird", "Thunderbird", true}}); }

Json data(const Json& json) {
    const auto text = json.dump();
    return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()));
}

Json data(const std::string& text) { return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end())); }

MemoryDefaults storedAs(const Json& values) {
    MemoryDefaults defaults;
    for (const auto& [key, value] : values.items()) (void)defaults.setObject(key, value);
    return defaults;
}

int totalWrites(const MemoryDefaults& defaults) {
    int writes = 0;
    for (const auto& [key, value] : defaults.values().items()) writes += defaults.writeCount(key);
    return writes;
}

std::vector<std::string> ids(const std::vector<ToneID>& list) {
    std::vector<std::string> texts;
    for (const auto& id : list) texts.push_back(id.rawValue);
    return texts;
}

std::vector<std::string> ids(const std::vector<RoleID>& list) {
    std::vector<std::string> texts;
    for (const auto& id : list) texts.push_back(id.rawValue);
    return texts;
}

Role role(std::string id, std::string title) { return Role{RoleID{std::move(id)}, std::move(title), "i", RoleOrigin::custom}; }

}  // namespace

TEST(SettingsStore, TypedReadsFallBackToDefaultsValueByValue) {
    struct Case {
        const char* name;
        Json stored;
        std::function<void(const SettingsStore&)> check;
    };
    const std::vector<Case> cases = {
        {"nothing stored", Json::object(), [](const SettingsStore& s) {
             EXPECT_FALSE(s.showsAdvancedSettings());
             EXPECT_TRUE(s.bubbleEnabled());
             EXPECT_TRUE(s.historyEnabled());
             EXPECT_EQ(s.historyLimit(), 50);
             EXPECT_EQ(s.cloudVendor(), CloudVendor::anthropic);
             EXPECT_EQ(s.toneDetection(), ToneDetectionMode::local);
             EXPECT_EQ(ids(s.favoriteToneIDs()),
                       (std::vector<std::string>{"softer", "professional", "shorter", "fix-english", "translate"}));
             EXPECT_EQ(ids(s.favoriteRoleIDs()), (std::vector<std::string>{"colleague", "manager", "client"}));
             EXPECT_EQ(s.favoriteLanguages(), systemLanguages);
             EXPECT_EQ(s.appFilter(), seededFilter());
             EXPECT_EQ(s.toneCustomization(), ToneCustomization::empty());
             EXPECT_TRUE(s.customRoles().empty());
             EXPECT_EQ(s.cliPaths(), CLIPaths{});
         }},
        {"history limit 0", {{"historyLimit", 0}}, [](auto& s) { EXPECT_EQ(s.historyLimit(), 1); }},
        {"history limit 900", {{"historyLimit", 900}}, [](auto& s) { EXPECT_EQ(s.historyLimit(), 500); }},
        {"history limit text", {{"historyLimit", "100"}}, [](auto& s) { EXPECT_EQ(s.historyLimit(), 50); }},
        {"history limit fraction", {{"historyLimit", 7.5}}, [](auto& s) { EXPECT_EQ(s.historyLimit(), 50); }},
        {"history limit Boolean", {{"historyLimit", true}}, [](auto& s) { EXPECT_EQ(s.historyLimit(), 50); }},
        {"history limit 120", {{"historyLimit", 120}}, [](auto& s) { EXPECT_EQ(s.historyLimit(), 120); }},
        {"history limit 120.0", {{"historyLimit", 120.0}}, [](auto& s) { EXPECT_EQ(s.historyLimit(), 120); }},
        // Whole numbers beyond the 64-bit range still clamp rather than fall back.
        {"history limit 1e300", {{"historyLimit", 1e300}}, [](auto& s) { EXPECT_EQ(s.historyLimit(), 500); }},
        {"history limit -1e300", {{"historyLimit", -1e300}}, [](auto& s) { EXPECT_EQ(s.historyLimit(), 1); }},
        {"history limit 2^64-1", {{"historyLimit", std::numeric_limits<std::uint64_t>::max()}},
         [](auto& s) { EXPECT_EQ(s.historyLimit(), 500); }},
        {"Boolean stored as number", {{"bubbleEnabled", 0}, {"contextEnabled", 1}}, [](auto& s) {
             EXPECT_TRUE(s.bubbleEnabled());
             EXPECT_FALSE(s.contextEnabled());
         }},
        {"Booleans", {{"bubbleEnabled", false}, {"hasSeenIntroduction", true}}, [](auto& s) {
             EXPECT_FALSE(s.bubbleEnabled());
             EXPECT_TRUE(s.hasSeenIntroduction());
         }},
        {"empty favourite tones stay empty", {{"favoriteToneIDs", Json::array()}},
         [](auto& s) { EXPECT_TRUE(s.favoriteToneIDs().empty()); }},
        {"one number among role ids", {{"favoriteRoleIDs", {"boss", 1, "friend"}}},
         [](auto& s) { EXPECT_EQ(ids(s.favoriteRoleIDs()), (std::vector<std::string>{"colleague", "manager", "client"})); }},
        {"role ids kept as written", {{"favoriteRoleIDs", {"Boss"}}},
         [](auto& s) { EXPECT_EQ(ids(s.favoriteRoleIDs()), std::vector<std::string>{"Boss"}); }},
        {"favourite languages lower-cased", {{"favoriteLanguages", {"EN", "Fr"}}},
         [](auto& s) { EXPECT_EQ(s.favoriteLanguages(), (std::vector<LanguageCode>{LanguageCode("en"), LanguageCode("fr")})); }},
        {"empty favourite languages", {{"favoriteLanguages", Json::array()}},
         [](auto& s) { EXPECT_EQ(s.favoriteLanguages(), systemLanguages); }},
        {"favourite languages as one text", {{"favoriteLanguages", "en"}},
         [](auto& s) { EXPECT_EQ(s.favoriteLanguages(), systemLanguages); }},
        {"vendor in the wrong case", {{"cloudVendor", "openai"}},
         [](auto& s) { EXPECT_EQ(s.cloudVendor(), CloudVendor::anthropic); }},
        {"vendor", {{"cloudVendor", "openAI"}}, [](auto& s) { EXPECT_EQ(s.cloudVendor(), CloudVendor::openAI); }},
        {"detection mode in the wrong case", {{"toneDetection", "Cloud"}},
         [](auto& s) { EXPECT_EQ(s.toneDetection(), ToneDetectionMode::local); }},
        {"detection mode", {{"toneDetection", "cloud"}},
         [](auto& s) { EXPECT_EQ(s.toneDetection(), ToneDetectionMode::cloud); }},
        {"agent paths", {{"cliPaths", data(Json{{"claudeCode", "/opt/claude"}})}},
         [](auto& s) { EXPECT_EQ(s.cliPaths()[CLIVendor::claudeCode], "/opt/claude"); }},
        {"agent paths as text, not data", {{"cliPaths", R"({"claudeCode":"/opt/claude"})"}},
         [](auto& s) { EXPECT_EQ(s.cliPaths(), CLIPaths{}); }},
        {"agent paths not JSON", {{"cliPaths", data(std::string("{"))}},
         [](auto& s) { EXPECT_EQ(s.cliPaths(), CLIPaths{}); }},
        {"legacy cloud model", {{"cloudModelsByVendor", data(std::string("oops"))}, {"cloudModel", "claude-x"}},
         [](auto& s) {
             EXPECT_EQ(s.sourceModels(), SourceModels({{ModelSource::anthropic, "claude-x"}}));
             EXPECT_EQ(s.cloudModel(ModelSource::anthropic), "claude-x");
             EXPECT_EQ(s.cloudModel(ModelSource::openAI), "gpt-5.5");
         }},
        {"legacy empty cloud model", {{"cloudModel", ""}}, [](auto& s) { EXPECT_EQ(s.sourceModels(), SourceModels{}); }},
        {"current models win over legacy", {{"cloudModelsByVendor", data(Json{{"openAI", "gpt-x"}})}, {"cloudModel", "old"}},
         [](auto& s) { EXPECT_EQ(s.sourceModels(), SourceModels({{ModelSource::openAI, "gpt-x"}})); }},
        {"legacy detection model", {{"detectionModel", "haiku-x"}},
         [](auto& s) { EXPECT_EQ(s.detectionModel(ModelSource::anthropic), "haiku-x"); }},
        {"one bad custom role", {{"customRoles", data(Json{role("a", "A").toJson(), {{"id", "b"}}})}},
         [](auto& s) { EXPECT_TRUE(s.customRoles().empty()); }},
        {"custom roles", {{"customRoles", data(Json{role("a", "A").toJson()})}},
         [](auto& s) { EXPECT_EQ(s.customRoles(), std::vector<Role>{role("a", "A")}); }},
        {"damaged app filter", {{"appFilter", data(Json{{"apps", Json::array()}})}},
         [](auto& s) { EXPECT_EQ(s.appFilter(), seededFilter()); }},
        {"app filter", {{"appFilter", data(AppFilter().toJson())}},
         [](auto& s) { EXPECT_EQ(s.appFilter(), AppFilter()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto defaults = storedAs(c.stored);
        const int before = totalWrites(defaults);
        SettingsStore store(defaults, systemLanguages, seededFilter());
        c.check(store);
        EXPECT_EQ(totalWrites(defaults), before) << "loading wrote";
    }
}

TEST(SettingsStore, EngineSourcesAtLoad) {
    struct Case {
        Json stored;
        ModelSource primary;
        std::optional<ModelSource> fallback;
    };
    const std::vector<Case> cases = {
        {Json::object(), ModelSource::onDevice, std::nullopt},
        {{{"primarySource", "codex"}, {"fallbackSource", ""}}, ModelSource::codex, std::nullopt},
        {{{"primarySource", "codex"}, {"fallbackSource", "openAI"}}, ModelSource::codex, ModelSource::openAI},
        {{{"primarySource", "codex"}, {"fallbackSource", "OpenAI"}}, ModelSource::codex, std::nullopt},
        {{{"primarySource", "claudeCode"}, {"fallbackSource", "claudeCode"}}, ModelSource::claudeCode, std::nullopt},
        // Legacy layout: only when "primarySource" names no source.
        {{{"primarySource", "Codex"}, {"providerPreference", "preferCloud"}}, ModelSource::anthropic, std::nullopt},
        {{{"providerPreference", "preferCloud"}, {"cloudVendor", "openAI"}, {"fallbackSource", "codex"}},
         ModelSource::openAI, std::nullopt},
        {{{"providerPreference", "preferOnDevice"}, {"cloudVendor", "openAI"}}, ModelSource::onDevice, ModelSource::openAI},
        {{{"providerPreference", "preferOnDevice"}, {"cloudVendor", "openai"}}, ModelSource::onDevice, ModelSource::anthropic},
        {{{"providerPreference", "preferonDevice"}}, ModelSource::onDevice, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        auto defaults = storedAs(c.stored);
        SettingsStore store(defaults, systemLanguages, AppFilter());
        EXPECT_EQ(store.primarySource(), c.primary);
        EXPECT_EQ(store.fallbackSource(), c.fallback);
        EXPECT_EQ(defaults.writeCount("primarySource") + defaults.writeCount("fallbackSource"),
                  static_cast<int>(c.stored.contains("primarySource")) + static_cast<int>(c.stored.contains("fallbackSource")));
    }
}

TEST(SettingsStore, AssignmentsAlwaysWriteAndNotifyOnlyOnChange) {
    struct Case {
        const char* key;
        const char* signal;
        std::function<void(SettingsStore&)> sameValue;
        std::function<void(SettingsStore&)> newValue;
        Json written;  // the stored value after newValue
    };
    const std::vector<Case> cases = {
        {"bubbleEnabled", SIGNAL(bubbleEnabledChanged()), [](auto& s) { s.setBubbleEnabled(true); },
         [](auto& s) { s.setBubbleEnabled(false); }, false},
        {"showsAdvancedSettings", SIGNAL(showsAdvancedSettingsChanged()), [](auto& s) { s.setShowsAdvancedSettings(false); },
         [](auto& s) { s.setShowsAdvancedSettings(true); }, true},
        {"historyLimit", SIGNAL(storedHistoryLimitChanged()), [](auto& s) { s.setHistoryLimit(50); },
         [](auto& s) { s.setHistoryLimit(0); }, 1},
        {"cloudVendor", SIGNAL(cloudVendorChanged()), [](auto& s) { s.setCloudVendor(CloudVendor::anthropic); },
         [](auto& s) { s.setCloudVendor(CloudVendor::openAI); }, "openAI"},
        {"toneDetection", SIGNAL(toneDetectionChanged()), [](auto& s) { s.setToneDetection(ToneDetectionMode::local); },
         [](auto& s) { s.setToneDetection(ToneDetectionMode::cloud); }, "cloud"},
        {"favoriteLanguages", SIGNAL(favoriteLanguagesChanged()), [](auto& s) { s.setFavoriteLanguages(systemLanguages); },
         [](auto& s) { s.setFavoriteLanguages({LanguageCode("PT-br")}); }, Json{"pt-br"}},
        {"favoriteToneIDs", SIGNAL(favoriteToneIDsChanged()),
         [](auto& s) { s.setFavoriteToneIDs(SettingsStore::defaultFavoriteToneIDs()); },
         [](auto& s) { s.setFavoriteToneIDs({}); }, Json::array()},
        {"cloudModelsByVendor", SIGNAL(sourceModelsChanged()), [](auto& s) { s.setSourceModels(SourceModels{}); },
         [](auto& s) { s.setSourceModels(SourceModels({{ModelSource::codex, ""}})); }, data(Json{{"codex", ""}})},
        {"appFilter", SIGNAL(appFilterChanged()), [](auto& s) { s.setAppFilter(AppFilter()); },
         [](auto& s) { s.setAppFilter(AppFilter(std::vector<FilteredApp>{})); }, data(AppFilter(std::vector<FilteredApp>{}).toJson())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        MemoryDefaults defaults;
        SettingsStore store(defaults, systemLanguages, AppFilter());
        QSignalSpy spy(&store, c.signal);
        c.sameValue(store);
        EXPECT_EQ(spy.count(), 0);
        EXPECT_EQ(defaults.writeCount(c.key), 1) << "an unchanged value still writes its key";
        c.newValue(store);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(defaults.writeCount(c.key), 2);
        EXPECT_EQ(*defaults.object(c.key), c.written);
        c.newValue(store);
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST(SettingsStore, InPlaceEditsAlwaysNotifyAndWrite) {
    MemoryDefaults defaults;
    SettingsStore store(defaults, systemLanguages, AppFilter());
    QSignalSpy filter(&store, &SettingsStore::appFilterChanged);
    QSignalSpy models(&store, &SettingsStore::sourceModelsChanged);
    QSignalSpy roles(&store, &SettingsStore::favoriteRoleIDsChanged);
    store.updateAppFilter([](AppFilter&) {});
    store.updateAppFilter([](AppFilter& f) { f.setEnabled(false, "org.mozilla.firefox", "Firefox"); });
    EXPECT_EQ(filter.count(), 2);
    EXPECT_EQ(defaults.writeCount("appFilter"), 2);
    EXPECT_FALSE(store.appFilter().isEnabled("org.mozilla.firefox"));
    store.updateFavoriteRoleIDs([](auto& list) { list.push_back(RoleID{"friend"}); });
    EXPECT_EQ(roles.count(), 1);
    EXPECT_EQ(*defaults.object("favoriteRoleIDs"), (Json{"colleague", "manager", "client", "friend"}));

    store.setCloudModel(std::nullopt, ModelSource::anthropic);  // nothing to remove: still notifies
    EXPECT_EQ(models.count(), 1);
    store.setCloudModel("claude-x", ModelSource::anthropic);
    EXPECT_EQ(store.cloudModel(ModelSource::anthropic), "claude-x");
    store.setCloudModel(std::nullopt, ModelSource::anthropic);
    EXPECT_EQ(store.cloudModel(ModelSource::anthropic), "claude-opus-5");
    EXPECT_EQ(models.count(), 3);
    EXPECT_EQ(defaults.writeCount("cloudModelsByVendor"), 3);
    store.setDetectionModel("", ModelSource::openAI);
    EXPECT_EQ(store.detectionModel(ModelSource::openAI), "");  // an empty entry counts
    EXPECT_EQ(defaults.writeCount("detectionModelsByVendor"), 1);
}

TEST(SettingsStore, BuiltInModelsPerSource) {
    MemoryDefaults defaults;
    SettingsStore store(defaults, systemLanguages, AppFilter());
    const std::vector<std::tuple<ModelSource, std::string, std::string>> expected = {
        {ModelSource::anthropic, "claude-opus-5", "claude-haiku-4-5"},
        {ModelSource::openAI, "gpt-5.5", "gpt-5.1-mini"},
        {ModelSource::claudeCode, "opus", "haiku"},
        {ModelSource::codex, "", ""},
        {ModelSource::onDevice, "", ""},
    };
    for (const auto& [source, rewrite, detection] : expected) {
        EXPECT_EQ(store.cloudModel(source), rewrite);
        EXPECT_EQ(store.detectionModel(source), detection);
    }
}

TEST(SettingsStore, FallbackNeverEqualsPrimaryAfterASetter) {
    MemoryDefaults defaults;
    SettingsStore store(defaults, systemLanguages, AppFilter());
    QSignalSpy fallback(&store, &SettingsStore::fallbackSourceChanged);
    store.setFallbackSource(ModelSource::anthropic);
    EXPECT_EQ(*defaults.object("fallbackSource"), "anthropic");
    store.setPrimarySource(ModelSource::anthropic);
    EXPECT_EQ(store.fallbackSource(), std::nullopt);
    EXPECT_EQ(*defaults.object("primarySource"), "anthropic");
    EXPECT_EQ(*defaults.object("fallbackSource"), "");
    EXPECT_EQ(fallback.count(), 2);

    store.setFallbackSource(ModelSource::anthropic);  // the current primary
    EXPECT_EQ(store.fallbackSource(), std::nullopt);
    EXPECT_EQ(*defaults.object("fallbackSource"), "");
    store.setFallbackSource(ModelSource::codex);
    EXPECT_EQ(store.cliVendorsInUse(), std::vector<CLIVendor>{CLIVendor::codex});
    EXPECT_EQ(store.cloudVendorsInUse(), std::vector<CloudVendor>{CloudVendor::anthropic});
}

TEST(SettingsStore, StoredEqualPairLoadsWithoutFallbackAndIsNotRewritten) {
    auto defaults = storedAs({{"primarySource", "codex"}, {"fallbackSource", "codex"}});
    SettingsStore store(defaults, systemLanguages, AppFilter());
    EXPECT_EQ(store.fallbackSource(), std::nullopt);
    EXPECT_EQ(store.cliVendorsInUse(), std::vector<CLIVendor>{CLIVendor::codex});
    EXPECT_EQ(*defaults.object("fallbackSource"), "codex");  // the file keeps it until the next set
    store.setPrimarySource(ModelSource::codex);
    EXPECT_EQ(*defaults.object("fallbackSource"), "");
}

TEST(SettingsStore, CoupledEngineChangeIsOneWriteAndListenersSeeOnlyValidPairs) {
    MemoryDefaults defaults;
    SettingsStore store(defaults, systemLanguages, AppFilter());
    store.setPrimarySource(ModelSource::anthropic);
    store.setFallbackSource(ModelSource::openAI);
    std::vector<std::string> heard;
    auto listen = [&](const char* name) {
        return [&, name] {
            heard.push_back(name);
            EXPECT_NE(store.fallbackSource(), store.primarySource()) << "while notifying " << name;
        };
    };
    QObject::connect(&store, &SettingsStore::primarySourceChanged, listen("primary"));
    QObject::connect(&store, &SettingsStore::fallbackSourceChanged, listen("fallback"));

    const int writes = defaults.persistCount();
    store.setPrimarySource(ModelSource::openAI);  // the current fallback
    EXPECT_EQ(defaults.persistCount(), writes + 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"primary", "fallback"}));
    EXPECT_EQ(*defaults.object("primarySource"), "openAI");
    EXPECT_EQ(*defaults.object("fallbackSource"), "");

    // A refused fallback is one write, and its listeners hear it so a view can reset.
    heard.clear();
    store.setFallbackSource(ModelSource::openAI);
    EXPECT_EQ(defaults.persistCount(), writes + 2);
    EXPECT_EQ(heard, std::vector<std::string>{"fallback"});
    EXPECT_EQ(store.fallbackSource(), std::nullopt);
}

TEST(SettingsStore, FailedWritesAreReportedUntilOneSucceeds) {
    MemoryDefaults defaults;
    SettingsStore store(defaults, systemLanguages, AppFilter());
    QSignalSpy reports(&store, &SettingsStore::saveErrorChanged);
    store.setBubbleEnabled(true);
    EXPECT_EQ(reports.count(), 0);  // success after success: nothing to report
    defaults.failure = StorageError{"write", "/config/Quorvel/settings.json", std::make_error_code(std::errc::no_space_on_device)};
    store.setBubbleEnabled(false);
    store.setPrimarySource(ModelSource::codex);
    ASSERT_EQ(reports.count(), 2);  // each failed write, the coupled one once
    EXPECT_EQ(reports.at(1).at(0).toString().toStdString(), "No space left on device (/config/Quorvel/settings.json)");
    EXPECT_EQ(store.saveError(), reports.at(1).at(0).toString());
    EXPECT_FALSE(store.bubbleEnabled());  // kept in memory
    defaults.failure.reset();
    store.setHistoryLimit(20);
    ASSERT_EQ(reports.count(), 3);
    EXPECT_TRUE(reports.at(2).at(0).toString().isEmpty());
    EXPECT_TRUE(store.saveError().isEmpty());
}

TEST(SettingsStore, AReadOnlyFolderIsReportedAndTheFileIsLeftAsItWas) {
    testsupport::ScratchFolder folder;
    const auto file = folder / "Quorvel" / "settings.json";
    testsupport::writeFile(file, "{\"bubbleEnabled\": true}\n");
    const bool passed = testsupport::runWithoutRootOverride(folder.path(), [&] {
        std::filesystem::permissions(file.parent_path(), std::filesystem::perms(0500));
        FileDefaults defaults(file);
        SettingsStore store(defaults, systemLanguages, AppFilter());
        QSignalSpy reports(&store, &SettingsStore::saveErrorChanged);
        QSignalSpy bubble(&store, &SettingsStore::bubbleEnabledChanged);
        store.setBubbleEnabled(false);
        EXPECT_EQ(bubble.count(), 1);
        ASSERT_EQ(reports.count(), 1);
        EXPECT_EQ(reports.at(0).at(0).toString().toStdString(), "Permission denied (" + file.string() + ")");
        EXPECT_EQ(testsupport::readFile(file), "{\"bubbleEnabled\": true}\n");
        std::filesystem::permissions(file.parent_path(), std::filesystem::perms(0700));
        store.setHistoryLimit(20);
        ASSERT_EQ(reports.count(), 2);
        EXPECT_TRUE(store.saveError().isEmpty());
        EXPECT_EQ(FileDefaults(file).boolean("bubbleEnabled"), false);  // the value kept in memory reaches the file
    });
    EXPECT_TRUE(passed);
}

TEST(SettingsStore, HistoryLimitClampsOnSet) {
    MemoryDefaults defaults;
    SettingsStore store(defaults, systemLanguages, AppFilter());
    for (const auto& [given, kept] : std::vector<std::pair<int, int>>{{0, 1}, {-4, 1}, {501, 500}, {500, 500}, {17, 17}}) {
        store.setHistoryLimit(given);
        EXPECT_EQ(store.historyLimit(), kept);
        EXPECT_EQ(store.storedHistoryLimit(), kept);
        EXPECT_EQ(defaults.integer("historyLimit"), kept);
    }
}

TEST(SettingsStore, IntroductionIsMarkedOnlyWithAccess) {
    MemoryDefaults defaults;
    SettingsStore store(defaults, systemLanguages, AppFilter());
    store.noteIntroductionSeen(false);
    EXPECT_EQ(defaults.writeCount("hasSeenIntroduction"), 0);
    store.noteIntroductionSeen(true);
    EXPECT_TRUE(store.hasSeenIntroduction());
    store.noteIntroductionSeen(true);
    EXPECT_EQ(defaults.writeCount("hasSeenIntroduction"), 1);
}

TEST(SettingsStore, MergedRolesPutBuiltInFirstAndDropShadowedCustomRoles) {
    MemoryDefaults defaults;
    SettingsStore store(defaults, systemLanguages, AppFilter());
    store.setCustomRoles({role("b", "b2"), role("c", "c"), role("c", "c2")});
    const auto merged = store.mergedRoles({role("a", "a"), role("b", "b")});
    std::vector<std::string> titles;
    for (const auto& r : merged) titles.push_back(r.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "b", "c", "c2"}));
}

TEST(SettingsStore, EverySettingSurvivesTheSettingsFile) {
    testsupport::ScratchFolder folder;
    const auto file = folder / "Quorvel" / "settings.json";
    ToneCustomization customization;
    customization.order = {ToneID{"shorter"}};
    customization.hidden = {ToneID{"translate"}};
    {
        FileDefaults defaults(file);
        SettingsStore store(defaults, systemLanguages, AppFilter());
        store.setPrimarySource(ModelSource::claudeCode);
        store.setFallbackSource(ModelSource::openAI);
        store.setCLIPaths(CLIPaths({{CLIVendor::codex, "/usr/local/bin/codex"}}));
        store.setContextModels(SourceModels({{ModelSource::anthropic, "claude-haiku-4-5"}}));
        store.setToneCustomization(customization);
        store.setCustomRoles({role("r", "R")});
        store.setFavoriteToneIDs({ToneID{"softer"}});
        store.setHistoryEnabled(false);
        store.setHistoryLimit(300);
        store.updateAppFilter([](AppFilter& f) { f.setEnabled(true, "org.gnome.Evolution", "Evolution"); });
    }
    FileDefaults defaults(file);
    SettingsStore store(defaults, {LanguageCode("fr")}, seededFilter());
    EXPECT_EQ(store.primarySource(), ModelSource::claudeCode);
    EXPECT_EQ(store.fallbackSource(), ModelSource::openAI);
    EXPECT_EQ(store.cliPaths()[CLIVendor::codex], "/usr/local/bin/codex");
    EXPECT_EQ(store.contextModels().contextModel(ModelSource::anthropic), "claude-haiku-4-5");
    EXPECT_EQ(store.toneCustomization(), customization);
    EXPECT_EQ(store.customRoles(), std::vector<Role>{role("r", "R")});
    EXPECT_EQ(ids(store.favoriteToneIDs()), std::vector<std::string>{"softer"});
    EXPECT_FALSE(store.historyEnabled());
    EXPECT_EQ(store.historyLimit(), 300);
    EXPECT_TRUE(store.appFilter().isEnabled("org.gnome.Evolution"));
    EXPECT_EQ(store.favoriteLanguages(), std::vector<LanguageCode>{LanguageCode("fr")});
}
