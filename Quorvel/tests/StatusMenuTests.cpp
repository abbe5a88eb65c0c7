// The tray menu's entries: order, texts, recent rows and their shortening by graphemes.

#include "StatusMenuBuilder.h"

#include <gtest/gtest.h>

namespace tone {
namespace {

using Kind = StatusMenuItem::Kind;

// Builds menus from hand-made tones and history entries and compares the rows as the user would
// read them. The helpers fill in only the fields the menu needs, and one of them flattens a menu
// to its titles so that a whole layout is checked in a single comparison. The later tests look
// closer at how long texts are cut and at which history rows are chosen.
Tone tone(std::string id, std::string emoji, std::string title) {
    Tone t;
    t.id = ToneID{std::move(id)};
    t.emoji = std::move(emoji);
    t.title = std::move(title);
    return t;
}

HistoryEntry entry(double date, std::string toneID, std::string original, std::string rewritten,
                   std::optional<std::string> app = std::nullopt) {
    HistoryEntry e = HistoryEntry::make(ToneID{std::move(toneID)}, std::move(original),
                                        std::move(rewritten), std::move(app));
    // make() takes no date, so a fixed one is set afterwards; the order of the recent rows depends
    // on it.
    e.date = HistoryDate{date};
    return e;
}

std::vector<std::string> titles(const std::vector<StatusMenuItem>& items) {
    std::vector<std::string> out;
    // Separators become a mark of their own, so the comparison also catches a group that is split
    // in the wrong place.
    for (const auto& item : items) out.push_back(item.kind == Kind::separator ? "---" : item.title);
    return out;
}

TEST(StatusMenu, EntriesInOrderForEachState) {
    const std::vector<Tone> tones{tone("softer", "🕊️", "Softer")};
    const std::vector<HistoryEntry> history{entry(10, "softer", "a", "b")};
    struct Case {
        const char* name;
        std::vector<HistoryEntry> history;
        bool historyOn;
        bool access;
        std::optional<StatusMenuBuilder::FrontApp> front;
        std::vector<std::string> expected;
    };
    // The access row and its separator appear only without access, and the application's row only
    // with a front application. The second case passes a stored entry, so the hint there shows
    // that the switch wins over the rows.
    const std::vector<Case> cases{
        {"no access, empty history, no app",
         {},
         true,
         false,
         std::nullopt,
         {"Needs Accessibility access…", "---", "Recent", "No transformations yet", "---",
          "Settings…", "Check for Updates…", "---", "Quit Quorvel"}},
        {"history off hides stored rows",
         history,
         false,
         true,
         std::nullopt,
         {"Recent", "History is off — turn it on in Settings", "---", "Settings…",
          "Check for Updates…", "---", "Quit Quorvel"}},
        {"a row and the front application",
         history,
         true,
         true,
         StatusMenuBuilder::FrontApp{"org.gnome.Gedit", "Text Editor", true},
         {"Recent", "🕊️ b", "---", "Work in Text Editor", "Settings…", "Check for Updates…",
          "---", "Quit Quorvel"}},
    };
    for (const Case& c : cases) {
        const auto items =
            StatusMenuBuilder::items(c.history, tones, c.historyOn, c.access, c.front);
        EXPECT_EQ(titles(items), c.expected) << c.name;
    }
    const auto items = StatusMenuBuilder::items({}, tones, true, true,
                                                StatusMenuBuilder::FrontApp{"id", "App", false});
    const auto toggle = std::find_if(items.begin(), items.end(),
                                     [](const auto& i) { return i.kind == Kind::appToggle; });
    // This must stop the test, as the lines below dereference the iterator.
    ASSERT_NE(toggle, items.end());
    EXPECT_FALSE(toggle->isOn);
    EXPECT_EQ(toggle->bundleID, "id");
    // With access granted the heading is the first item, so the second is the note for an empty
    // history.
    EXPECT_EQ(items[1].kind, Kind::note);
}

TEST(StatusMenu, ShortensByUserPerceivedCharacters) {
    const std::string family = "👨‍👩‍👧";  // one grapheme, five code points
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    // Runs of white space become one space and the ends are trimmed before the length is counted.
    // The ellipsis is not part of the limit: 45 letters at 44 give 44 letters and the mark. Three
    // families at a limit of 2 keep two whole ones, where counting code points would cut the first
    // apart.
    const std::vector<Case> cases{
        {" \n\t ", 44, "(empty)"},
        {"two\n\n  words", 44, "two words"},
        {std::string(44, 'a'), 44, std::string(44, 'a')},
        {std::string(45, 'a'), 44, std::string(44, 'a') + "…"},
        {std::string(43, 'a') + " b", 44,
         std::string(43, 'a') + "…"},  // the space at the cut is trimmed
        {family + family + family, 2, family + family + "…"},
        {"é" + std::string(3, 'x'), 3, "éxx…"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusMenuBuilder::shortened(c.text, c.limit), c.expected) << c.text;
}

TEST(StatusMenu, RecentRowsNewestEightWithToneAndTooltip) {
    // Two tones share an id; the rows must use the first.
    const std::vector<Tone> tones{tone("softer", "🕊️", "Softer"),
                                  tone("softer", "X", "Duplicate")};
    // The entries go in oldest first with the two newest at the end, so taking them in stored
    // order would fail. Of the 14, the dates 100, 99 and 11 down to 6 make the eight rows.
    std::vector<HistoryEntry> history;
    for (int i = 0; i < 12; ++i)
        history.push_back(entry(i, "softer", "o" + std::to_string(i), "r" + std::to_string(i)));
    history.push_back(entry(100, "gone", "old text", "  spaced \n out  ", std::string("Mail")));
    history.push_back(entry(99, "softer", std::string(300, 'o'), "x", std::string("")));

    const auto rows = StatusMenuBuilder::recentItems(history, tones);
    ASSERT_EQ(rows.size(), 8u);
    // The tone of this entry is not in the list, so a general emoji replaces its own and the
    // tooltip shows the bare id.
    EXPECT_EQ(rows[0].title, "💬 spaced out");
    EXPECT_EQ(rows[0].toolTip, "gone · Mail\nOriginal: old text");
    // The title is tidied for display, but the stored text keeps its spaces and line break.
    EXPECT_EQ(rows[0].rewritten, "  spaced \n out  ");
    // An application name that is present but empty still gets its dot, unlike the row below that
    // has none. The original is cut at 220 characters.
    EXPECT_EQ(rows[1].toolTip, "Softer · \nOriginal: " + std::string(220, 'o') + "…");
    EXPECT_EQ(rows[2].title, "🕊️ r11");
    EXPECT_EQ(rows[2].toolTip, "Softer\nOriginal: o11");
    EXPECT_EQ(rows[7].title, "🕊️ r6");
}

}  // namespace
}  // namespace tone
