/*
 * Checks the history on two levels: the text form of history.json, through encode and decode, and
 * the live store with its order, limit, signals, write errors and clearing. A store loads its file
 * when constructed and writes it on each record(), so a second store on the same folder shows what
 * reached the disk. Most order checks build entries with entry() and reduce the store to its tone
 * ids with tones(). A QSignalSpy counts from its creation on, so its place among the calls decides
 * the expected counts.
 */
#include "TestSupport.h"
#include "ToneStorage/HistoryStore.h"
#include "ToneStorage/PrivateFile.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tone;
using tone::testsupport::ScratchFolder;

namespace {

const std::filesystem::path fixture = std::filesystem::path(TONESTORAGE_FIXTURES) / "history.json";

// Builds an entry whose date is a chosen number of seconds since 2001. make() takes no date, so it
// is set afterwards; the sort order then depends on the test, not on the clock.
HistoryEntry entry(double date, std::string tone, std::optional<std::string> app = std::nullopt) {
    // Gives each entry a different original text, even when tone and date repeat. The count runs
    // on across the tests of one process, so no expectation should name a number from it.
    static int counter = 0;
    HistoryEntry made = HistoryEntry::make(ToneID{std::move(tone)}, "original", "rewritten", std::move(app));
    made.date = HistoryDate{date};
    made.original += std::to_string(++counter);
    return made;
}

std::vector<std::string> tones(const HistoryStore& store) {
    std::vector<std::string> ids;
    for (const auto& e : store.entries()) ids.push_back(e.toneID.rawValue);
    return ids;
}

}  // namespace

TEST(HistoryFile, ReadsTheHandWrittenFixtureAndWritesItBackByteForByte) {
    ScratchFolder folder;
    // Works on a copy, because save() rewrites the file and would otherwise write to the fixture
    // itself.
    std::filesystem::copy_file(fixture, folder / "history.json");
    HistoryStore store(folder.path(), 50);
    // An ASSERT, since the lines below index up to the third entry.
    ASSERT_EQ(store.entries().size(), 3u);
    const auto& first = store.entries()[0];
    EXPECT_EQ(first.id.string(), "0F4E1B6A-2C3D-4E5F-8A9B-0C1D2E3F4A5B");
    EXPECT_EQ(first.date.secondsSince2001, 787654321.25);
    EXPECT_EQ(first.appName, "Thunderbird");
    EXPECT_EQ(store.entries()[1].original, "Grüße, \"quoted\" / slash\nsecond line\ttab 🦁");
    // No app name and an empty app name are different values: the second entry has none, the third
    // has "". Both must survive the round trip.
    EXPECT_EQ(store.entries()[1].appName, std::nullopt);
    EXPECT_EQ(store.entries()[2].appName, "");
    EXPECT_EQ(tones(store), (std::vector<std::string>{"softer", "fix-english", "shorter"}));
    ASSERT_TRUE(store.save());
    // Comparing bytes also catches a changed key order, number form or spacing, which comparing
    // parsed values would miss.
    EXPECT_EQ(testsupport::readFile(folder / "history.json"), testsupport::readFile(fixture));
}

TEST(HistoryFile, DatesCountFrom2001AndIdsAreUpperCase) {
    // 978307200 is the start of 2001 in Unix time, so 90 seconds later is written as 90.0. The
    // lower-case id comes out in upper case, and a missing app name is left out rather than
    // written as null.
    const auto entry = HistoryEntry{*Uuid::fromString("abcdef01-2345-4678-89ab-cdef01234567"),
                                    HistoryDate::fromTimePoint(std::chrono::system_clock::from_time_t(978307200 + 90)),
                                    ToneID{"t"}, "o", "r", std::nullopt};
    EXPECT_EQ(HistoryStore::encode({entry}),
              R"([{"id":"ABCDEF01-2345-4678-89AB-CDEF01234567","date":90.0,"toneID":"t","original":"o","rewritten":"r"}])");
    EXPECT_EQ(std::chrono::system_clock::to_time_t(entry.date.timePoint()), 978307200 + 90);
    const auto fresh = HistoryEntry::make(ToneID{"t"}, "o", "r", std::nullopt);
    // Position 14 is the version digit, after eight digits, a dash, four digits and a dash; 4
    // marks a random id.
    EXPECT_EQ(fresh.id.string()[14], '4');
    EXPECT_NE(fresh.id, HistoryEntry::make(ToneID{"t"}, "o", "r", std::nullopt).id);
}

TEST(HistoryFile, DirectWriterMatchesTheJsonLibrary) {
    std::vector<HistoryEntry> entries;
    const std::vector<std::string> texts = {"", "plain", "quote \" backslash \\ slash /", "\b\f\n\r\t\x01\x1f\x7f",
                                            "Grüße 🦁 日本語", std::string("nul\0inside", 10)};
    const std::vector<double> dates = {0, 90, -1.5, 787654321.25, 787654321.123456789, 1e-3, 0.1 + 0.2};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The rewritten text is the next one in the list, wrapping round at the end, and every
        // second entry has an app name, so both shapes of an entry are compared.
        entries.push_back(HistoryEntry{Uuid::random(), HistoryDate{dates[i % dates.size()]}, ToneID{texts[i]}, texts[i],
                                       texts[(i + 1) % texts.size()], i % 2 ? std::optional<std::string>(texts[i]) : std::nullopt});
    }
    // The ordered type keeps keys in the order toJson() adds them; the plain json type would sort
    // them, and the exact comparison with encode() would fail.
    auto array = nlohmann::ordered_json::array();
    for (const auto& e : entries) array.push_back(e.toJson());
    EXPECT_EQ(HistoryStore::encode(entries), array.dump());

    // Invalid UTF-8 never makes the file unreadable.
    auto broken = entries.front();
    // The library's plain dump() throws on such bytes, so encode() has to deal with them itself.
    // Below, the intact field is compared and the broken text is not.
    broken.original = "bad \xff\xfe bytes";
    auto decoded = HistoryStore::decode(HistoryStore::encode({broken}));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().front().rewritten, broken.rewritten);
}

TEST(HistoryFile, DecodingIsAllOrNothing) {
    // Leaves out the closing brace so that a case can add more fields; each case that uses it
    // closes the object itself.
    const std::string good = R"({"id":"0F4E1B6A-2C3D-4E5F-8A9B-0C1D2E3F4A5B","date":1,"toneID":"t","original":"o","rewritten":"r")";
    struct Case {
        std::string text;
        bool decodes;
    };
    // A null app name and an unknown key are accepted, while a wrong type, a missing field or a
    // malformed id is refused. The fourth case puts a good entry before a bad one: the whole text
    // must fail instead of yielding the good entry.
    const std::vector<Case> cases = {
        {"[" + good + "}]", true},
        {"[" + good + R"(,"appName":null,"extra":[1]}])", true},
        {"[" + good + R"(,"appName":3}])", false},
        {"[" + good + "}," + R"({"id":"0F4E1B6A-2C3D-4E5F-8A9B-0C1D2E3F4A5B","date":1,"toneID":"t","original":"o"}])", false},
        {R"([{"id":"not-a-uuid","date":1,"toneID":"t","original":"o","rewritten":"r"}])", false},
        {R"([{"id":"0F4E1B6A-2C3D-4E5F-8A9B-0C1D2E3F4A5B","date":"1","toneID":"t","original":"o","rewritten":"r"}])", false},
        {"{}", false},
        {"[", false},
        {"[]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HistoryStore::decode(c.text).ok(), c.decodes);
    }
}

TEST(HistoryStore, RecordKeepsNewestFirstStableAndCapped) {
    ScratchFolder folder;
    int limit = 3;
    // The limit is a function, so the store sees later changes to the variable. It captures by
    // reference, and the variable is declared first so that it outlives the store.
    HistoryStore store(folder.path(), [&] { return limit; });
    QSignalSpy changes(&store, &HistoryStore::entriesChanged);
    store.record(entry(10, "a"));
    store.record(entry(30, "b"));
    store.record(entry(20, "c"));
    store.record(entry(30, "d"));  // same date as b, recorded later: listed first
    // With a limit of 3, the first three records give b, c, a by date. Then d ties with b at 30,
    // goes in front of it and pushes out a.
    EXPECT_EQ(tones(store), (std::vector<std::string>{"d", "b", "c"}));
    EXPECT_EQ(changes.count(), 4);

    // Full history, an entry older than all kept ones: no change, no signal, file still written.
    std::filesystem::remove(store.file());
    store.record(entry(5, "old"));
    EXPECT_EQ(tones(store), (std::vector<std::string>{"d", "b", "c"}));
    EXPECT_EQ(changes.count(), 4);
    EXPECT_TRUE(std::filesystem::exists(store.file()));

    // A lowered limit applies at the next record only.
    limit = 1;
    EXPECT_EQ(store.entries().size(), 3u);
    store.record(entry(40, "e"));
    EXPECT_EQ(tones(store), (std::vector<std::string>{"e"}));
    // Reopened with a high limit, so entries that the lowered limit should have dropped from the
    // file would show up here.
    EXPECT_EQ(HistoryStore(folder.path(), 50).entries(), store.entries());
}

// Zero and negative limits act as one: the newest entry stays, and the entry just recorded isn't
// lost.
TEST(HistoryStore, LimitsBelowOneKeepOneEntry) {
    for (int limit : {0, -5}) {
        ScratchFolder folder;
        HistoryStore store(folder.path(), limit);
        store.record(entry(1, "a"));
        store.record(entry(2, "b"));
        EXPECT_EQ(tones(store), std::vector<std::string>{"b"});
    }
}

TEST(HistoryStore, LoadingSortsAndKeepsMoreThanTheLimit) {
    ScratchFolder folder;
    std::vector<HistoryEntry> list{entry(1, "a"), entry(3, "b"), entry(2, "c"), entry(3, "d")};
    testsupport::writeFile(folder / "history.json", HistoryStore::encode(list));
    HistoryStore store(folder.path(), 2);
    // All four entries stay despite the limit of 2. Equal dates keep their order from the file, so
    // b stays before d; the file already lists the later of two equal records first, and reopening
    // must not swap them.
    EXPECT_EQ(tones(store), (std::vector<std::string>{"b", "d", "c", "a"}));
    EXPECT_EQ(HistoryStore(folder.path(), 2).entries(), store.entries());
    EXPECT_EQ(testsupport::modeOf(folder.path()), 0700u);
}

TEST(HistoryStore, WritesAPrivateFolderAndFile) {
    ScratchFolder folder;
    HistoryStore store(folder / "data" / "Quorvel", 5);
    store.record(entry(1, "a", "Firefox"));
    EXPECT_EQ(testsupport::modeOf(folder / "data" / "Quorvel"), 0700u);
    EXPECT_EQ(testsupport::modeOf(store.file()), 0600u);
    EXPECT_NE(testsupport::readFile(store.file()).find(R"("appName":"Firefox")"), std::string::npos);
}

TEST(HistoryStore, DamagedFileIsEmptyThenSetAsideBeforeItIsReplaced) {
    ScratchFolder folder;
    // Valid JSON, but its one entry has no "rewritten", so the damage shows up in decoding and not
    // in parsing.
    const std::string damaged = R"([{"id":"0F4E1B6A-2C3D-4E5F-8A9B-0C1D2E3F4A5B","date":1,"toneID":"t","original":"o"}])";
    testsupport::writeFile(folder / "history.json", damaged);
    HistoryStore store(folder.path(), 5);
    EXPECT_TRUE(store.entries().empty());
    // Opening leaves the damaged file in place; it is moved aside by the first record().
    EXPECT_EQ(testsupport::readFile(store.file()), damaged);
    store.record(entry(1, "a"));
    EXPECT_EQ(testsupport::readFile(privatefile::asidePath(store.file())), damaged);
    EXPECT_EQ(HistoryStore(folder.path(), 5).entries(), store.entries());
}

TEST(HistoryStore, ClearRemovesTheFileAndToleratesAMissingOne) {
    ScratchFolder folder;
    HistoryStore store(folder.path(), 5);
    ASSERT_TRUE(store.clear());  // no file yet
    store.record(entry(1, "a"));
    // Clearing must also remove the copies set aside, which could otherwise still hold texts from
    // the cleared history.
    for (const auto& copy : privatefile::asidePaths(store.file())) testsupport::writeFile(copy, "old damaged history");
    // Named like a temporary file of the store: a dot, the file name and a random ending. clear()
    // has to find such files by pattern, as no running write knows of them.
    testsupport::writeFile(folder / ".history.json.Ab12Cd", "[half a file left by a crash");
    // Created after the record above, so it counts the signal of clear() alone.
    QSignalSpy changes(&store, &HistoryStore::entriesChanged);
    ASSERT_TRUE(store.clear());
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(std::filesystem::exists(store.file()));
    for (const auto& copy : privatefile::asidePaths(store.file())) EXPECT_FALSE(std::filesystem::exists(copy)) << copy;
    EXPECT_FALSE(std::filesystem::exists(folder / ".history.json.Ab12Cd"));
}

TEST(HistoryStore, FailedWritesAreReportedUntilOneSucceeds) {
    ScratchFolder folder;
    testsupport::writeFile(folder / "blocked", "");  // a file where a folder should be
    HistoryStore store(folder / "blocked" / "Quorvel", 5);
    QSignalSpy reports(&store, &HistoryStore::saveErrorChanged);
    store.record(entry(1, "a"));
    store.record(entry(2, "b"));
    ASSERT_EQ(reports.count(), 2);  // each failed write
    // Reads the text sent with the second signal. It names "blocked", the part of the path that
    // isn't a folder, rather than history.json below it.
    EXPECT_EQ(reports.at(1).at(0).toString().toStdString(), "Not a directory (" + (folder / "blocked").string() + ")");
    EXPECT_EQ(store.saveError(), reports.at(1).at(0).toString());
    EXPECT_EQ(tones(store), (std::vector<std::string>{"b", "a"}));  // kept in memory

    // With the obstacle gone, the next record() can create the folder. This first success after a
    // failure sends one more signal, with empty text.
    std::filesystem::remove(folder / "blocked");
    store.record(entry(3, "c"));
    ASSERT_EQ(reports.count(), 3);
    EXPECT_TRUE(reports.at(2).at(0).toString().isEmpty());
    EXPECT_TRUE(store.saveError().isEmpty());
    // Each write holds the whole list, so the two entries whose own writes failed are now on disk
    // as well.
    EXPECT_EQ(HistoryStore(store.directory(), 5).entries(), store.entries());
    store.record(entry(4, "d"));
    // A success that follows a success sends nothing: signals come with each failure and when an
    // error goes away.
    EXPECT_EQ(reports.count(), 3);
}

TEST(HistoryStore, ClearThatCannotRemoveFailsAndKeepsEverything) {
    ScratchFolder folder;
    HistoryStore store(folder.path(), 5);
    store.record(entry(1, "a"));
    std::filesystem::remove(store.file());
    std::filesystem::create_directories(store.file() / "inside");  // unlink refuses a folder
    auto cleared = store.clear();
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error().operation, "remove");
    // The entry stays in memory when removal fails, so the list doesn't look cleared while
    // something remains on disk.
    EXPECT_EQ(store.entries().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(store.file() / "inside"));
}

TEST(HistoryStore, DefaultDirectoryFollowsXdgDataHome) {
    {
        testsupport::ScopedEnvironment data("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(HistoryStore::defaultDirectory(), std::filesystem::path("/data/home/Quorvel"));
    }
    // The XDG rules accept absolute paths only, so a relative value is skipped and the folder is
    // built from HOME.
    testsupport::ScopedEnvironment data("XDG_DATA_HOME", "relative/ignored");
    testsupport::ScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(HistoryStore::defaultDirectory(), std::filesystem::path("/home/someone/.local/share/Quorvel"));
}
