// What both stores do with the files around them: their own folder made private, damaged files
// kept (three generations, mode 0600), and files that are symbolic links written through.

#include "TestSupport.h"
#include "ToneStorage/FileDefaults.h"
#include "ToneStorage/HistoryStore.h"
#include "ToneStorage/PrivateFile.h"

#include <gtest/gtest.h>

using namespace tone;
using tone::testsupport::ScratchFolder;
namespace fs = std::filesystem;

namespace {

/// One store over the file `name` in a folder: opening it and making it write `value`.
struct StoreKind {
    // Labels failures, and also selects the branch in the opening test below, so renaming
    // "settings" here means changing that comparison too.
    const char* name;
    const char* fileName;
    // Builds a new store on each call, so each call first loads whatever the file holds at that
    // moment. It returns nothing; a failed write is recorded by the ASSERT inside the helper.
    void (*openAndWrite)(const fs::path& folder, const std::string& value);
};

// A failing ASSERT leaves this helper but not the test that called it, and it needs a void return
// type.
void writeSettings(const fs::path& folder, const std::string& value) {
    FileDefaults defaults(folder / "settings.json");
    ASSERT_TRUE(defaults.setString("written", value));
}

// The outcome of record() is read from saveError(), where empty text means the write worked. The
// value is stored as the original text, and the limit of 10 is above the number of entries a test
// here adds.
void writeHistory(const fs::path& folder, const std::string& value) {
    HistoryStore history(folder, 10);
    history.record(HistoryEntry::make(ToneID{"softer"}, value, "rewritten", std::nullopt));
    ASSERT_TRUE(history.saveError().isEmpty()) << history.saveError().toStdString();
}

const std::vector<StoreKind> stores = {
    {"settings", "settings.json", writeSettings},
    {"history", "history.json", writeHistory},
};

// Looks for the text anywhere in the file, because the two stores wrap a value in different JSON.
// It works for values that JSON writes without escapes, like the plain words used here.
bool holds(const fs::path& file, const std::string& text) {
    return testsupport::readFile(file).find(text) != std::string::npos;
}

}  // namespace

TEST(FileKeeping, OwnFolderIsMadePrivateOnOpeningButNotItsParent) {
    for (const auto& store : stores) {
        SCOPED_TRACE(store.name);
        ScratchFolder scratch;
        const auto parent = scratch / "home";
        const auto own = parent / "Quorvel";
        fs::create_directories(own);
        // Both modes are set outright because create_directories follows the umask; a strict umask
        // could otherwise make the folder private before the store touches it.
        fs::permissions(parent, fs::perms(0755));
        fs::permissions(own, fs::perms(0755));
        // Opens the store without writing, which openAndWrite can't do, so the mode checked next
        // can come from opening alone.
        if (std::string(store.name) == "settings") {
            FileDefaults opened(own / store.fileName);
        } else {
            HistoryStore opened(own, 10);
        }
        EXPECT_EQ(testsupport::modeOf(own), 0700u);  // on opening, before any write
        EXPECT_EQ(testsupport::modeOf(parent), 0755u);
        store.openAndWrite(own, "value");
        EXPECT_EQ(testsupport::modeOf(own / store.fileName), 0600u);
    }
}

TEST(FileKeeping, DamagedFilesInARowAreAllKeptPrivateUpToThree) {
    for (const auto& store : stores) {
        SCOPED_TRACE(store.name);
        ScratchFolder folder;
        const auto file = folder / store.fileName;
        const auto kept = privatefile::asidePaths(file);
        // Four rounds for three places: after round 3 the copies are 3, 2, 1, and round 4 moves
        // them to 4, 3, 2 and drops 1.
        for (int round = 1; round <= 4; ++round) {
            // Replaces the good content of the round before, so each new store finds a damaged
            // file and has to set it aside.
            testsupport::writeFile(file, "damaged " + std::to_string(round));  // 0644 by the umask
            store.openAndWrite(folder.path(), "good " + std::to_string(round));
            EXPECT_TRUE(holds(file, "good " + std::to_string(round)));
        }
        // Newest first; the first damaged file was dropped at the fourth.
        EXPECT_EQ(testsupport::readFile(kept[0]), "damaged 4");
        EXPECT_EQ(testsupport::readFile(kept[1]), "damaged 3");
        EXPECT_EQ(testsupport::readFile(kept[2]), "damaged 2");
        for (const auto& copy : kept) EXPECT_EQ(testsupport::modeOf(copy), 0600u) << copy;
        // The current file and its three copies; a leftover temporary file or a fourth copy would
        // make five.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 4);
    }
}

TEST(FileKeeping, ALinkedFileIsWrittenThroughAndStaysALink) {
    for (const auto& store : stores) {
        SCOPED_TRACE(store.name);
        ScratchFolder scratch;
        const auto own = scratch / "Quorvel";
        const auto dotfiles = scratch / "dotfiles";
        fs::create_directories(own);
        fs::create_directories(dotfiles);
        const auto link = own / store.fileName;
        const auto target = dotfiles / store.fileName;
        // A relative target is resolved from the folder of the link, so this leads to
        // scratch/dotfiles. The target doesn't exist yet, and the first write has to create it
        // through the dangling link.
        fs::create_symlink(fs::path("..") / "dotfiles" / store.fileName,
                           link);  // relative, as stow makes

        store.openAndWrite(own, "first value");
        // Renaming a new file onto the link's path would replace the link with a plain file and
        // leave the target without the new value.
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(holds(target, "first value"));
        EXPECT_EQ(testsupport::modeOf(target), 0600u);

        // A damaged target: a copy is kept beside the link, the link stays and its target
        // receives the new content.
        testsupport::writeFile(target, "damaged through the link");
        store.openAndWrite(own, "second value");
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(holds(target, "second value"));
        EXPECT_EQ(testsupport::readFile(privatefile::asidePath(link)), "damaged through the link");
        EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), {}), 1);  // no temporary left
    }
}

TEST(FileKeeping, AFailedWriteIsReportedAndTouchesNothing) {
    ScratchFolder scratch;
    const auto own = scratch / "Quorvel";
    const auto readOnly = scratch / "readonly";
    // The files are made while their folders can still be written; below, the folders become
    // read-only.
    testsupport::writeFile(own / "settings.json", "{\"kept\": 1}\n");
    testsupport::writeFile(own / "history.json", "[]");
    testsupport::writeFile(readOnly / "history.json", "[]");
    testsupport::writeFile(own / "damaged" / "settings.json", "damaged");
    // Root ignores the permission bits set below, so with its rights the writes would succeed and
    // the expected errors would not appear.
    const bool passed = testsupport::runWithoutRootOverride(scratch.path(), [&] {
        struct Case {
            const char* name;
            fs::path file;
        };
        // 0500 lets a folder be entered and listed, but nothing in it can be created, renamed or
        // removed. The expected failures also rely on opening a store not raising this mode to
        // 0700.
        fs::permissions(own, fs::perms(0500));
        fs::permissions(own / "damaged", fs::perms(0500));
        fs::permissions(readOnly, fs::perms(0500));
        fs::create_symlink(readOnly / "history.json", scratch / "history.json");  // a link into it
        // The first file is readable and just can't be replaced. The second is damaged too, so
        // setting it aside is part of the write, and a failure must leave neither a changed file
        // nor a copy.
        for (const auto& c :
             std::vector<Case>{{"own folder", own / "settings.json"},
                               {"damaged file", own / "damaged" / "settings.json"}}) {
            SCOPED_TRACE(c.name);
            const auto before = testsupport::readFile(c.file);
            FileDefaults defaults(c.file);
            auto written = defaults.setBool("flag", true);
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().reason(), "Permission denied (" + c.file.string() + ")");
            EXPECT_EQ(defaults.boolean("flag"), true);
            EXPECT_EQ(testsupport::readFile(c.file), before);
            EXPECT_FALSE(fs::exists(privatefile::asidePath(c.file)));
        }
        HistoryStore linked(scratch.path(), 5);
        linked.record(HistoryEntry::make(ToneID{"softer"}, "o", "r", std::nullopt));
        // The folder holding the link is writable; the folder of its target is not. The error
        // therefore names the target, where the write failed, not the link.
        EXPECT_EQ(linked.saveError().toStdString(),
                  "Permission denied (" + (readOnly / "history.json").string() + ")");
        EXPECT_TRUE(fs::is_symlink(scratch / "history.json"));
        EXPECT_EQ(testsupport::readFile(readOnly / "history.json"), "[]");
        // Restores write access so that the files in these folders can be deleted again.
        for (const auto& folder : {own, own / "damaged", readOnly}) fs::permissions(folder, fs::perms(0700));
    });
    EXPECT_TRUE(passed);
}
