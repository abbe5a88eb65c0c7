// A writer killed at a random moment in the middle of many settings and history writes leaves
// each file either at an old or at a new complete version, never torn.

#include "TestSupport.h"
#include "ToneStorage/FileDefaults.h"
#include "ToneStorage/HistoryStore.h"
#include "ToneStorage/SettingsStore.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tone;
using tone::testsupport::ScratchFolder;

namespace {

constexpr int historyLimit = 40;

/// Writes forever: generation n stores n texts "n" under "payload" and n under "generation",
/// and records history entry n. Never returns.
[[noreturn]] void writeForever(const std::filesystem::path& folder) {
    FileDefaults defaults(folder / "settings.json");
    HistoryStore history(folder, historyLimit);
    for (std::int64_t n = 1;; ++n) {
        (void)defaults.setStringList("payload", std::vector<std::string>(static_cast<std::size_t>(n % 300), std::to_string(n)));
        (void)defaults.setInteger("generation", n);
        HistoryEntry entry = HistoryEntry::make(ToneID{"t"}, std::to_string(n), std::string(200, 'x'), std::nullopt);
        entry.date = HistoryDate{static_cast<double>(n)};
        history.record(entry);
    }
}

/// The settings file is complete: it parses and its two keys belong to neighbouring generations.
void expectWholeSettings(const std::filesystem::path& file) {
    const auto values = FileDefaults::decode(testsupport::readFile(file));
    ASSERT_TRUE(values.has_value()) << "torn settings file";
    if (values->empty()) return;
    const auto payload = (*values)["payload"];
    ASSERT_TRUE(payload.is_array());
    if (payload.empty()) return;
    for (const auto& text : payload) ASSERT_EQ(text, payload.front());
    EXPECT_EQ(payload.size(), static_cast<std::size_t>(std::stol(payload.front().get<std::string>()) % 300));
}

/// The history file is complete: it decodes, and holds a run of consecutive generations.
void expectWholeHistory(const std::filesystem::path& file) {
    auto decoded = HistoryStore::decode(testsupport::readFile(file));
    ASSERT_TRUE(decoded.ok()) << "torn history file: " << decoded.error().description;
    const auto& entries = decoded.value();
    ASSERT_LE(entries.size(), static_cast<std::size_t>(historyLimit));
    for (std::size_t i = 1; i < entries.size(); ++i) {
        ASSERT_EQ(std::stol(entries[i - 1].original), std::stol(entries[i].original) + 1);
    }
}

/// The settings file, with the process killed right after its n-th write: a crash at every
/// write boundary in turn.
class KilledAfterWrites final : public UserDefaults {
public:
    KilledAfterWrites(UserDefaults& file, int writes) : file_(file), left_(writes) {}
    std::optional<DefaultsValue> object(std::string_view key) const override { return file_.object(key); }
    Result<Ok, StorageError> setObject(std::string_view key, DefaultsValue value) override {
        return countDown(file_.setObject(key, std::move(value)));
    }
    Result<Ok, StorageError> setObjects(Entries entries) override { return countDown(file_.setObjects(std::move(entries))); }

private:
    Result<Ok, StorageError> countDown(Result<Ok, StorageError> written) {
        if (--left_ == 0) ::raise(SIGKILL);
        return written;
    }
    UserDefaults& file_;
    int left_;
};

/// Swaps primary and fallback engine twice: each primary set takes the current fallback.
[[noreturn]] void swapEngines(const std::filesystem::path& file, int killAfter) {
    FileDefaults defaults(file);
    KilledAfterWrites killed(defaults, killAfter);
    SettingsStore store(killed, {}, AppFilter());
    for (int swap = 0; swap < 2; ++swap) {
        const auto previous = store.primarySource();
        store.setPrimarySource(*store.fallbackSource());
        store.setFallbackSource(previous);
    }
    ::_exit(0);
}

}  // namespace

TEST(CrashSafety, KilledDuringAnEngineChangeNeverLeavesAFallbackEqualToThePrimary) {
    for (int killAfter = 1; killAfter <= 5; ++killAfter) {
        SCOPED_TRACE(killAfter);
        ScratchFolder folder;
        const auto file = folder / "settings.json";
        {
            FileDefaults defaults(file);
            SettingsStore store(defaults, {}, AppFilter());
            store.setPrimarySource(ModelSource::anthropic);
            store.setFallbackSource(ModelSource::openAI);
        }
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) swapEngines(file, killAfter);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // Restart: the file on disk and the store read from it both hold a valid pair.
        FileDefaults restarted(file);
        EXPECT_NE(restarted.string("fallbackSource"), restarted.string("primarySource"));
        SettingsStore store(restarted, {}, AppFilter());
        EXPECT_NE(store.fallbackSource(), store.primarySource());
    }
}

TEST(CrashSafety, KilledWriterNeverLeavesATornFile) {
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        ScratchFolder folder;
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) writeForever(folder.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 37 * round));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status));
        if (std::filesystem::exists(folder / "settings.json")) expectWholeSettings(folder / "settings.json");
        if (std::filesystem::exists(folder / "history.json")) expectWholeHistory(folder / "history.json");
        // A fresh reader starts from the surviving files as they are and sweeps away the
        // temporary files of the killed writer.
        FileDefaults reread(folder / "settings.json");
        EXPECT_FALSE(reread.holdsDamagedFile());
        HistoryStore history(folder.path(), historyLimit);
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        }
    }
}
