// The settings window's fixed rules and texts: sections and groups, the engine, tone-meter and
// context texts, the list editors, the diagnostics report and the Apps pane's order.

#include "ToneEngine/LocalModelProvider.h"
#include "ToneUI/settings/AppListLogic.h"
#include "ToneUI/settings/DiagnosticsReport.h"
#include "ToneUI/settings/ListEditors.h"
#include "ToneUI/settings/SettingsCopy.h"
#include "ToneUI/settings/SettingsSection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace tone {
namespace {

// Holds the settings window's rules and texts to tables of inputs and exact results, calling the
// logic directly without widgets or an event loop. Because whole sentences are compared, a change
// of wording has to be made here too. The language test also ties the copy to the engine's
// language list and to the README, which it reads from disk. The diagnostics tests share sample(),
// a filled-in snapshot, and set it against the placeholder snapshot.
std::vector<std::string> titles(const std::vector<SettingsSection>& sections) {
    std::vector<std::string> out;
    for (auto s : sections) out.emplace_back(title(s));
    return out;
}

TEST(SettingsSectionTest, AdvancedScreensAndGroupsFollowTheFlag) {
    using G = SettingsSectionGroup;
    EXPECT_EQ(visibleGroups(false), (std::vector<G>{G::general, G::rewriting, G::app}));
    // Turning the flag on inserts the advanced group before the last one instead of adding it at
    // the end.
    EXPECT_EQ(visibleGroups(true), (std::vector<G>{G::general, G::rewriting, G::advanced, G::app}));
    EXPECT_EQ(titles(sections(G::rewriting, false)),
              (std::vector<std::string>{"Provider", "Context"}));
    // A hidden group still answers, with an empty list, so callers need no special case for it.
    EXPECT_TRUE(sections(G::advanced, false).empty());
    // Joining the groups in order has to reproduce the full section list. A section left out of
    // every group, put in two, or listed in another order makes this fail.
    std::vector<SettingsSection> all;
    for (G g : allSettingsSectionGroups)
        for (auto s : sections(g, true)) all.push_back(s);
    EXPECT_EQ(all,
              std::vector<SettingsSection>(allSettingsSections.begin(), allSettingsSections.end()));
    EXPECT_EQ(title(G::app), "Quorvel");
}

// Matching is by case, and text that is not a raw value, the empty string included, gives nullopt
// instead of a default section.
TEST(SettingsSectionTest, RawValuesMatchExactly) {
    EXPECT_EQ(settingsSectionFromRawValue("apps"), SettingsSection::apps);
    EXPECT_EQ(settingsSectionFromRawValue("General"), std::nullopt);
    EXPECT_EQ(settingsSectionFromRawValue(""), std::nullopt);
    EXPECT_EQ(settingsSectionGroupFromRawValue("rewriting"), SettingsSectionGroup::rewriting);
}

TEST(ModelSourceCopyTest, RouteLines) {
    using M = ModelSource;
    struct Case {
        M primary;
        // nullopt means that no second engine is set.
        std::optional<M> fallback;
        std::string line;
    };
    // The sentence depends on the pair, not on the primary alone. The plain promise that text
    // stays on this computer is made only when the on-device model has no fallback. With Codex
    // behind it, the line has to say what leaves the computer and when.
    const std::vector<Case> cases{
        {M::anthropic, M::openAI,
         "Your text is sent to Anthropic to be rewritten. If that fails, it is sent to OpenAI "
         "instead."},
        {M::onDevice, M::codex,
         "Rewrites run on this computer, but anything the on-device model can't take — another "
         "language, or text past its limit — is sent to Codex's provider to be rewritten instead."},
        {M::claudeCode, M::onDevice,
         "Your text is sent to Claude Code's provider to be rewritten, on your subscription. It "
         "isn't saved to disk on the way. If that fails, the rewrite is retried on this computer."},
        {M::onDevice, std::nullopt, "Your text stays on this computer."},
        {M::openAI, std::nullopt, "Your text is sent to OpenAI to be rewritten."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelSourceCopy::routeLine(c.primary, c.fallback), c.line);
}

TEST(ModelSourceCopyTest, NamesLabelsAndNotesUseTheLocalModelWording) {
    using M = ModelSource;
    // name() takes an optional, so an unset source has a word of its own.
    EXPECT_EQ(ModelSourceCopy::name(std::nullopt), "Nothing");
    EXPECT_EQ(ModelSourceCopy::name(M::onDevice), "On-device (local model)");
    // The second argument marks the fallback's row and adds the suffix to an otherwise unchanged
    // label.
    EXPECT_EQ(ModelSourceCopy::sourceLabel(M::openAI, true), "OpenAI API key (fallback)");
    EXPECT_EQ(ModelSourceCopy::modelLabel(M::codex, true), "Codex model (fallback)");
    EXPECT_EQ(ModelSourceCopy::modelNote(M::onDevice),
              "The local model is the only one here, so there is nothing to choose.");
    EXPECT_EQ(ModelSourceCopy::askLine(M::onDevice), "Nothing to ask — the local model runs here");
    // The note depends on the on-device model being in use in either role: Anthropic alone has
    // none, and Anthropic with the on-device model as fallback has one.
    EXPECT_FALSE(ModelSourceCopy::onDeviceLanguageNote(M::anthropic, std::nullopt));
    EXPECT_TRUE(ModelSourceCopy::onDeviceLanguageNote(M::anthropic, M::onDevice));
}

// The Provider pane's note and the README name the languages the local model is offered for
// from the list the rewrite engine's language gate uses.
TEST(ModelSourceCopyTest, LocalModelLanguagesComeFromTheEnginesList) {
    const std::string names = ModelSourceCopy::localModelLanguages();
    // Only the two ends of the list and a few names are fixed here, so a language can be added in
    // the middle without touching these lines.
    EXPECT_TRUE(names.starts_with("Arabic, Chinese, Czech, ")) << names;
    EXPECT_TRUE(names.ends_with(", Ukrainian and Vietnamese")) << names;
    EXPECT_NE(names.find(", Russian, "), std::string::npos);
    EXPECT_EQ(names.find("Bokm"), std::string::npos);  // listed once, as Norwegian
    // "Norwegian" is nine letters long, so a code whose English name adds "Bokmål" to it is still
    // found under the short name. Names shorter than nine are compared whole, and longer ones by
    // their start.
    for (const auto& code : LocalModelRuntime::supportedLanguages())
        EXPECT_NE(names.find(LanguageCode(code).englishName().substr(0, 9)), std::string::npos)
            << code;
    EXPECT_EQ(*ModelSourceCopy::onDeviceLanguageNote(ModelSource::onDevice, std::nullopt),
              "The on-device model handles only " + names +
                  ", and can't take text longer than its own limit. Anything else needs one of "
                  "the other sources.");

    std::ifstream file(QUORVEL_README);
    // Fatal, because with no file the search below would report a wrong text instead of a missing
    // README.
    ASSERT_TRUE(file) << QUORVEL_README;
    std::string readme, word;
    while (file >> word) readme += word + " ";  // line breaks read as single spaces
    // The words before the list and the comma after it pin both ends, so a README that names one
    // language too many or too few fails.
    EXPECT_NE(readme.find("the local model is offered for (others go to the fallback engine): " +
                          names + ","),
              std::string::npos);
}

TEST(ModelSourceCopyTest, AgentStatusLines) {
    using S = CLISignInStatus;
    struct Case {
        // nullopt stands for a probe that has not answered yet, which differs from every answer a
        // probe can give.
        std::optional<S> status;
        CLIVendor vendor;
        std::string line;
        bool red;
    };
    // Red marks the states in which the agent cannot be used: missing, signed out or broken.
    // Waiting is not a problem, and neither is an API key sign-in, although its line warns about
    // billing. Account and plan are each optional, so a plan without an account reads "Signed in ·
    // Plus", with no gap where the name would be.
    const std::vector<Case> cases{
        {std::nullopt, CLIVendor::codex, "Checking…", false},
        {S::notFound(), CLIVendor::codex, "Not installed. Install Codex, then run `codex login`.",
         true},
        {S::signedOut(), CLIVendor::claudeCode,
         "Found, but not signed in. Run `claude auth login` in a terminal.", true},
        {S::broken("exit 3"), CLIVendor::codex, "Found, but it didn't run: exit 3", true},
        {S::signedIn(std::nullopt, std::nullopt), CLIVendor::codex, "Signed in", false},
        {S::signedIn("a@b.c", "Plus"), CLIVendor::codex, "Signed in as a@b.c · Plus", false},
        {S::signedIn(std::nullopt, "Plus"), CLIVendor::codex, "Signed in · Plus", false},
        {S::signedInWithAPIKey(), CLIVendor::codex,
         "Signed in with an API key, so rewrites bill that API account — not your subscription.",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModelSourceCopy::cliStatus(c.status, c.vendor), c.line);
        EXPECT_EQ(ModelSourceCopy::cliStatusIsProblem(c.status), c.red) << c.line;
    }
}

TEST(DetectionAndContextCopyTest, NotesFollowTheEngine) {
    using D = ToneDetectionMode;
    // The rewriting engine outweighs the meter's setting: with the on-device model there is no
    // cloud model to ask, even in cloud mode.
    EXPECT_TRUE(DetectionCopy::privacyNote(ModelSource::onDevice, D::cloud)
                    .starts_with("Rewrites run on this computer, so there is no model to ask"));
    const std::string codex = DetectionCopy::privacyNote(ModelSource::codex, D::cloud);
    EXPECT_TRUE(codex.starts_with("With the tone meter set to Codex's provider, "));
    EXPECT_NE(codex.find("at least 4 characters long"), std::string::npos);
    // With the word lists nothing is sent, whichever engine rewrites.
    for (ModelSource source : selectableModelSources())
        EXPECT_EQ(DetectionCopy::privacyNote(source, D::local),
                  "The tone meter reads on this computer: every selection is scored here with its "
                  "word lists and sent nowhere.");
    // When a picture will be captured there is nothing to explain, so all four combinations of the
    // two flags give no note.
    for (bool read : {false, true})
        for (bool key : {false, true})
            EXPECT_FALSE(ContextCopy::pictureNote(ContextDecision::capture, read, key));
    EXPECT_EQ(*ContextCopy::pictureNote(ContextDecision::noModelConfigured, true, false),
              "Add this provider's API key in Provider, or a rewrite still runs with no picture to "
              "answer.");
}

TEST(CustomRoleEditorTest, Slugs) {
    struct Case {
        std::string name;
        // The identifiers already in use, which the new slug has to avoid.
        std::set<std::string> taken;
        std::string slug;
    };
    // Letters are lowercased and kept even outside ASCII, combining accents included. Each run of
    // other characters becomes one hyphen and the ends are trimmed, so "  --Big  Boss!! " gives
    // "big-boss". A name with nothing usable becomes "role". A taken slug gets a number counted up
    // from 2. Taken slugs are compared by case, so "Team-Lead" does not block "team-lead".
    const std::vector<Case> cases{
        {"Team Lead", {}, "team-lead"},
        {"Team Lead", {"team-lead"}, "team-lead-2"},
        {"Team Lead", {"team-lead", "team-lead-2"}, "team-lead-3"},
        {"Über Chef 2", {}, "über-chef-2"},
        {"  --Big  Boss!! ", {}, "big-boss"},
        {"🦁🎉", {}, "role"},
        {"?!", {"role"}, "role-2"},
        {"Cafe\u0301 Owner", {}, "cafe\u0301-owner"},
        {"Team-Lead", {"Team-Lead"}, "team-lead"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomRoleEditor::slug(c.name, c.taken), c.slug) << c.name;
}

TEST(CustomRoleEditorTest, MakeRoleTrimsAndRefusesBlankTexts) {
    // A text of nothing but spaces and newlines counts as blank, and either blank field refuses
    // the role.
    EXPECT_FALSE(CustomRoleEditor::makeRole(" \n ", "Be brief.", {}));
    EXPECT_FALSE(CustomRoleEditor::makeRole("Client", "\n\n", {}));
    // Trimming affects the ends only, so the line break inside the instructions stays. The slug is
    // made from the name and "client" is taken, which gives "client-2".
    auto role = CustomRoleEditor::makeRole("  Client  ", "  Be brief.\nReally.  ", {"client"});
    ASSERT_TRUE(role);
    EXPECT_EQ(*role,
              (Role{RoleID{"client-2"}, "Client", "Be brief.\nReally.", RoleOrigin::custom}));
}

TEST(FavoriteListEditorTest, ToggleAndSwapMove) {
    using V = std::vector<std::string>;
    namespace F = FavoriteListEditor;
    // Removing takes out every copy, so a list that holds duplicates is clean of the item after
    // one toggle. An absent item is added at the end.
    EXPECT_EQ(F::toggle(std::string("a"), V{"a", "b", "a"}), (V{"b"}));
    EXPECT_EQ(F::toggle(std::string("c"), V{"a", "b"}), (V{"a", "b", "c"}));
    const V list{"a", "b", "c", "d"};
    // A move past either end, or of an item that is not in the list, returns the list unchanged.
    EXPECT_EQ(F::move(std::string("a"), -1, list), list);
    EXPECT_EQ(F::move(std::string("d"), 1, list), list);
    EXPECT_EQ(F::move(std::string("x"), 1, list), list);
    EXPECT_EQ(F::move(std::string("b"), 1, list), (V{"a", "c", "b", "d"}));
    // A move swaps two places and does not shift the items between them: a shift would give b, c,
    // d, a.
    EXPECT_EQ(F::move(std::string("a"), 3, list), (V{"d", "b", "c", "a"}));
    // With duplicates the first copy moves: index 0 changes places with index 1.
    EXPECT_EQ(F::move(std::string("b"), 1, V{"b", "x", "b"}), (V{"x", "b", "b"}));
}

TEST(HistoryLimitFieldTest, StrictGrammarAndClamp) {
    struct Case {
        std::string text;
        int value;
    };
    // Text that parses is clamped to 1 to 500, and anything else keeps the value passed in.
    // Spaces, tabs and no-break spaces around the number are dropped, but a newline is refused.
    // The grammar is an optional sign and ASCII digits. The number has to fit 64 signed bits:
    // 9223372036854775807 parses and clamps to 500, while -9223372036854775809, one below the
    // minimum, is refused.
    const std::vector<Case> cases{
        {" 42 ", 42},
        {"\t42\u00a0", 42},
        {"0", 1},
        {"-5", 1},
        {"-7", 1},
        {"9999", 500},
        {"+7", 7},
        {"+12", 12},
        {"", 77},
        {"   ", 77},
        {"12a", 77},
        {"1e3", 77},
        {"4 2", 77},
        {"4.5", 77},
        {"+", 77},
        {"-", 77},
        {"99999999999999999999", 77},
        {"9223372036854775807", 500},
        {"-9223372036854775808", 1},
        {"-9223372036854775809", 77},
        {"42\n", 77},
        {"٤٢", 77},
    };
    // 77 lies inside the range and is not the result of a parsed case, so it shows that the old
    // value was kept.
    for (const auto& c : cases) EXPECT_EQ(HistoryLimitField::value(c.text, 77), c.value) << c.text;
}

// Leaves the CLI path unset on purpose, so the report shows its "auto-discovered" wording beside
// the filled-in rows.
DiagnosticsSnapshot sample() {
    DiagnosticsSnapshot s;
    s.appVersion = "1.2";
    s.buildNumber = "7";
    s.systemVersion = "Debian GNU/Linux 12";
    s.accessibilityGranted = true;
    s.primarySource = "anthropic";
    s.fallbackSource = "none";
    s.cliStatus = "none";
    s.rewriteModel = "claude-opus-5";
    s.detectionModel = "claude-haiku-4-5";
    s.toneDetection = "local";
    s.apiKeyStored = true;
    s.bubbleEnabled = true;
    // These three fields share one row of the report: "12 listed, others off, address bars
    // skipped".
    s.appFilterCount = 12;
    s.appFilterOthersEnabled = false;
    s.appFilterSkipsSearchFields = true;
    s.historyEnabled = true;
    s.historyLimit = 50;
    s.historyCount = 3;
    // Lies under the home folder given to the report, so the last row starts with "~".
    s.appDataPath = "/home/al/.local/share/Quorvel";
    return s;
}

TEST(DiagnosticsReportTest, FixedWidthReport) {
    // Labels are padded to 16 characters, the length of "Selection bubble", so the colons line up.
    // The last row has no newline, and the clipboard text relies on that for its blank line.
    EXPECT_EQ(DiagnosticsReport::text(sample(), "/home/al"),
              "Quorvel          : 1.2 (7)\n"
              "System           : Debian GNU/Linux 12\n"
              "Accessibility    : granted\n"
              "Rewrite with     : anthropic\n"
              "Fall back to     : none\n"
              "CLI sign-in      : none\n"
              "CLI path         : auto-discovered\n"
              "Rewrite model    : claude-opus-5\n"
              "Detection model  : claude-haiku-4-5\n"
              "Tone detection   : local\n"
              "API key          : stored\n"
              "Selection bubble : on\n"
              "App filter       : 12 listed, others off, address bars skipped\n"
              "History          : on, 3 of 50\n"
              "App data         : ~/.local/share/Quorvel");
    // Cutting off the report's length leaves what the clipboard version appends: a blank line and
    // the command that shows the logs.
    EXPECT_EQ(DiagnosticsReport::clipboardText(sample(), "/home/al")
                  .substr(DiagnosticsReport::text(sample(), "/home/al").size()),
              "\n\nLogs: journalctl -f -t vq.Quorvel");
}

TEST(DiagnosticsReportTest, PlaceholderUsesNegativeWords) {
    const std::string report = DiagnosticsReport::text(DiagnosticsSnapshot::placeholder(), "/h");
    // A missing version and build each become a dash, and the brackets stay.
    EXPECT_NE(report.find("Quorvel          : — (—)"), std::string::npos);
    // Switches that are off need a word of their own, not a dash, because a dash reads as unknown.
    // The rows are searched for one by one, so the others are left open.
    for (std::string row : {"Accessibility    : not granted", "CLI path         : auto-discovered",
                            "API key          : none", "Selection bubble : off",
                            "App filter       : 0 listed, others off, address bars included",
                            "History          : off", "App data         : —"})
        EXPECT_NE(report.find(row), std::string::npos) << row;
}

TEST(DiagnosticsReportTest, HomeIsAbbreviatedOnlyOnAWholeComponent) {
    struct Case {
        std::string path, home, shown;
    };
    // "/home/al" is a prefix of "/home/alice/data" as text but not as a folder, so that path stays
    // whole. A slash at the end of the home path makes no difference. With "/" as home nothing is
    // shortened, since otherwise every absolute path would begin with "~".
    const std::vector<Case> cases{
        {"/home/al/.local/share/Quorvel", "/home/al", "~/.local/share/Quorvel"},
        {"/home/alice/data", "/home/al", "/home/alice/data"},
        {"/home/al", "/home/al", "~"},
        {"/home/al/x", "/home/al/", "~/x"},
        {"/srv/quorvel", "/home/al", "/srv/quorvel"},
        {"/x", "/", "/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiagnosticsReport::abbreviatingHome(c.path, c.home), c.shown) << c.path;
}

TEST(AppDirectoryTest, CandidatesExcludeListedAndSortStably) {
    const std::vector<AppCandidate> installed{{"b", "beta"},  {"a1", "Alpha"}, {"a2", "alpha"},
                                              {"z", "Écran"}, {"e", "eagle"},  {"x", "Xed"}};
    // Identifiers are compared by case: "x" takes out Xed, while "B" does not take out the app
    // with identifier "b".
    const auto kept = AppDirectory::candidates(installed, {"x", "B"});
    std::vector<std::string> names;
    for (const auto& c : kept) names.push_back(c.name);
    // The order comes from the names, not the identifiers: beta moves from first to third. Alpha
    // stays ahead of alpha, as in the input, so names that differ only in case do not change
    // places.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta", "eagle", "Écran"}));
}

}  // namespace
}  // namespace tone
