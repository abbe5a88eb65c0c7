/*
 * Pins down how AppFilter decides whether an app and field may be used, how its list is edited and
 * seeded, and which JSON it accepts. Tables of labelled cases cover the decisions and the
 * malformed JSON, and the label is printed on failure to identify the row. The allowList helper
 * gives a fresh filter with a repeated id, so tests can change it without affecting one another.
 */
#include "ToneCore/AppFilter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tone;
using nlohmann::json;

namespace {

constexpr auto allowed = FilterDecision::allowed;
constexpr auto byApp = FilterDecision::blockedByApp;
constexpr auto bySecure = FilterDecision::blockedBySecureField;
constexpr auto byKind = FilterDecision::blockedByFieldKind;

// The two "twice" entries have opposite switches, which shows whether the first or the last one
// counts. Passing only the list leaves apps outside it switched off.
AppFilter allowList() {
    return AppFilter({{"org.mozilla.firefox", "Firefox", true},
                      {"slack", "Slack", false},
                      {"twice", "First", true},
                      {"twice", "Second", false}});
}

}  // namespace

TEST(AppFilter, DecisionTable) {
    const AppFilter list = allowList();  // others off, search fields skipped
    // The opposite of list in both general switches: unlisted apps are on and search fields are
    // not skipped.
    AppFilter open({{"slack", "Slack", false}}, true, false);
    struct Case {
        const char* label;
        // A reference, so both filters must outlive the table; they are locals declared before it.
        const AppFilter& filter;
        std::optional<std::string_view> bundleID;
        FieldKind field;
        bool explicitRequest;
        FilterDecision decision;
    };
    // The rows fix the order of the checks: a secure field blocks first, then the app, then the
    // field kind. An explicit request lifts only the skipping of search fields; it opens neither a
    // secure field nor an app that is off.
    const Case cases[] = {
        {"ordinary field, app on", list, "org.mozilla.firefox", FieldKind::ordinary, false,
         allowed},
        {"unknown field like ordinary", list, "org.mozilla.firefox", FieldKind::unknown, false,
         allowed},
        {"secure field, app on", list, "org.mozilla.firefox", FieldKind::secure, false, bySecure},
        {"secure field, explicit", list, "org.mozilla.firefox", FieldKind::secure, true, bySecure},
        {"secure field, app off", list, "slack", FieldKind::secure, false, bySecure},
        {"app off", list, "slack", FieldKind::ordinary, true, byApp},
        {"app off beats search field", list, "slack", FieldKind::searchOrAddress, false, byApp},
        {"search field skipped", list, "org.mozilla.firefox", FieldKind::searchOrAddress, false,
         byKind},
        {"search field, explicit", list, "org.mozilla.firefox", FieldKind::searchOrAddress, true,
         allowed},
        {"unlisted app takes others", list, "discord", FieldKind::ordinary, false, byApp},
        {"unknown app takes others", list, std::nullopt, FieldKind::ordinary, false, byApp},
        {"case differs: another app", list, "org.mozilla.Firefox", FieldKind::ordinary, false,
         byApp},
        {"first duplicate decides", list, "twice", FieldKind::ordinary, false, allowed},
        {"search fields not skipped", open, "discord", FieldKind::searchOrAddress, false, allowed},
        {"unknown app, others on", open, std::nullopt, FieldKind::ordinary, false, allowed},
        {"listed off, others on", open, "slack", FieldKind::ordinary, true, byApp},
        {"secure, others on", open, std::nullopt, FieldKind::secure, true, bySecure},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.filter.decision(c.bundleID, c.field, c.explicitRequest), c.decision) << c.label;
        // allows must be true exactly when decision answers allowed, so both are checked on the
        // same input.
        EXPECT_EQ(c.filter.allows(c.bundleID, c.field, c.explicitRequest), c.decision == allowed)
            << c.label;
    }
}

TEST(AppFilter, DecidesOnASelectionOrigin) {
    const SelectionOrigin origin{"slack", FieldKind::searchOrAddress};
    // The app is off and the field is a search field, and the app is the reason reported.
    EXPECT_EQ(allowList().decision(origin.bundleID, origin.field, false), byApp);
    const SelectionOrigin unknownApp{std::nullopt, FieldKind::ordinary};
    EXPECT_TRUE(AppFilter().allows(unknownApp.bundleID, unknownApp.field, false));
}

TEST(AppFilter, Constructors) {
    // The default lists no apps, lets every other app through and skips search fields.
    EXPECT_EQ(AppFilter::defaultFilter(), AppFilter({}, true, true));
    EXPECT_EQ(AppFilter(), AppFilter::defaultFilter());
    const AppFilter list({{"slack", "Slack", true}});
    // Giving a list without switches turns it into an allow list: apps outside it are off, while
    // search fields are still skipped.
    EXPECT_FALSE(list.othersEnabled);
    EXPECT_TRUE(list.skipsSearchFields);
}

TEST(AppFilter, SetEnabledChangesFirstEntryOrAppends) {
    AppFilter filter = allowList();
    // Index 2 is the first "twice" entry. It takes the new name along with the new switch, and the
    // duplicate at index 3 must stay as it was.
    filter.setEnabled(false, "twice", "Renamed");
    EXPECT_EQ(filter.apps[2], (FilteredApp{"twice", "Renamed", false}));
    EXPECT_EQ(filter.apps[3], (FilteredApp{"twice", "Second", false}));

    filter.setEnabled(true, "org.gnome.Geary", "Geary");
    // Four entries plus the appended one. Adding an app must not alter the general switches.
    ASSERT_EQ(filter.apps.size(), 5u);
    EXPECT_EQ(filter.apps.back(), (FilteredApp{"org.gnome.Geary", "Geary", true}));
    EXPECT_FALSE(filter.othersEnabled);
    EXPECT_TRUE(filter.skipsSearchFields);
    EXPECT_TRUE(filter.isEnabled("org.gnome.Geary"));

    filter.setEnabled(true, "slack", "Slack");  // switching on keeps the entry in place
    EXPECT_EQ(filter.apps[1], (FilteredApp{"slack", "Slack", true}));
    EXPECT_EQ(filter.apps.size(), 5u);
}

TEST(AppFilter, SeededFromInstalledSeeds) {
    const std::vector<SeedApp> seeds{
        {"org.telegram.desktop", "Telegram", SeedApp::Category::messenger},
        {"thunderbird", "Thunderbird", SeedApp::Category::mail},
        {"firefox", "Firefox", SeedApp::Category::browser},
        {"firefox", "Firefox again", SeedApp::Category::browser},
    };
    int calls = 0;
    // The lambda counts its calls and answers true through the comma operator. Four calls for four
    // seeds show that the repeated id is asked about again and is not merged in the result.
    auto all = AppFilter::seeded(seeds, [&](const std::string&) { return ++calls, true; });
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(all, AppFilter({{"org.telegram.desktop", "Telegram", true},
                              {"thunderbird", "Thunderbird", true},
                              {"firefox", "Firefox", true},
                              {"firefox", "Firefox again", true}}));

    // Dropping one seed moves "firefox" up to index 1. The missing app then reads as off, because
    // a seeded filter turns unlisted apps off.
    auto some = AppFilter::seeded(seeds, [](const std::string& id) { return id != "thunderbird"; });
    EXPECT_EQ(some.apps.size(), 3u);
    EXPECT_EQ(some.apps[1].bundleID, "firefox");
    EXPECT_FALSE(some.isEnabled("thunderbird"));

    // With nothing to list, the result is the default filter. An empty allow list would block
    // every app instead.
    EXPECT_EQ(AppFilter::seeded(seeds, [](const std::string&) { return false; }),
              AppFilter::defaultFilter());
    EXPECT_EQ(AppFilter::seeded({}, [](const std::string&) { return true; }),
              AppFilter::defaultFilter());
}

TEST(AppFilter, JsonRoundTrip) {
    // Both switches are the reverse of what the list-only constructor gives, so a switch lost in
    // encoding or decoding would make the comparison fail.
    const AppFilter filter({{"slack", "Slack", false}, {"firefox", "Firefox", true}}, true, false);
    const auto encoded = filter.toJson();
    EXPECT_EQ(encoded, json::parse(R"({"apps": [
        {"bundleID": "slack", "name": "Slack", "isEnabled": false},
        {"bundleID": "firefox", "name": "Firefox", "isEnabled": true}],
        "othersEnabled": true, "skipsSearchFields": false})"));
    EXPECT_EQ(AppFilter::fromJson(encoded).value(), filter);

    // Unknown keys, at the top and inside an entry, must be ignored so that JSON with additional
    // fields still reads.
    auto extra = encoded;
    extra["future"] = 1;
    extra["apps"][0]["icon"] = "x";
    EXPECT_EQ(AppFilter::fromJson(extra).value(), filter);
}

TEST(AppFilter, JsonRequiresEveryKeyAtBothLevels) {
    const auto good = AppFilter({{"slack", "Slack", true}}, false, true).toJson();
    struct Case {
        const char* label;
        // Changes one thing in a valid document, so a rejection can be put down to that change
        // alone.
        std::function<void(json&)> spoil;
    };
    const Case cases[] = {
        {"no skipsSearchFields", [](json& j) { j.erase("skipsSearchFields"); }},
        {"no othersEnabled", [](json& j) { j.erase("othersEnabled"); }},
        {"no apps", [](json& j) { j.erase("apps"); }},
        {"entry without name", [](json& j) { j["apps"][0].erase("name"); }},
        {"entry without bundleID", [](json& j) { j["apps"][0].erase("bundleID"); }},
        {"entry without isEnabled", [](json& j) { j["apps"][0].erase("isEnabled"); }},
        {"isEnabled as string", [](json& j) { j["apps"][0]["isEnabled"] = "true"; }},
        {"othersEnabled as number", [](json& j) { j["othersEnabled"] = 1; }},
        {"bundleID null", [](json& j) { j["apps"][0]["bundleID"] = nullptr; }},
        {"apps as object", [](json& j) { j["apps"] = json::object(); }},
        {"entry as string", [](json& j) { j["apps"][0] = "slack"; }},
        {"not an object", [](json& j) { j = json::array(); }},
    };
    for (const auto& c : cases) {
        // Each case starts from its own copy, since spoil edits in place and the damage would
        // otherwise carry over to later rows.
        json spoiled = good;
        c.spoil(spoiled);
        auto result = AppFilter::fromJson(spoiled);
        EXPECT_FALSE(result.ok()) << c.label;
        // EXPECT_FALSE lets the test go on after a failure, so the error is read only if there is
        // one.
        if (!result.ok()) {
            EXPECT_FALSE(result.error().description.empty()) << c.label;
        }
    }
}
