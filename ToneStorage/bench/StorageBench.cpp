// Cost of one settings set and one history record with 500 entries, each including the
// atomic write (temporary file, fdatasync, rename). Runs in a folder on the disk that holds the
// working directory (pass --folder=PATH to choose another), not in a RAM-backed /tmp.

#include "ToneStorage/FileDefaults.h"
#include "ToneStorage/HistoryStore.h"
#include "ToneStorage/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path benchFolder = std::filesystem::current_path() / "storage-bench";

std::string text(std::size_t length, char fill) { return std::string(length, fill); }

void settingsSet(benchmark::State& state) {
    // Leftovers of an earlier run would change the starting file, so the folder is removed before
    // the store opens.
    std::filesystem::remove_all(benchFolder);
    tone::FileDefaults defaults(benchFolder / "settings.json");
    tone::SettingsStore store(defaults, {tone::LanguageCode("en")}, tone::AppFilter());
    // A realistic file: every setting written once.
    store.setFavoriteLanguages({tone::LanguageCode("en"), tone::LanguageCode("de")});
    store.setFavoriteToneIDs(tone::SettingsStore::defaultFavoriteToneIDs());
    store.setCloudModel("claude-opus-5", tone::ModelSource::anthropic);
    store.setAppFilter(tone::AppFilter({{"org.mozilla.firefox", "Firefox", true}, {"thunderbird", "Thunderbird", true}}));
    bool value = false;
    for (auto _ : state) {
        store.setBubbleEnabled(value);
        // Flipping the value makes every timed set a real change to the stored setting.
        value = !value;
    }
}
BENCHMARK(settingsSet)->Unit(benchmark::kMillisecond);

void historyRecord500(benchmark::State& state) {
    std::filesystem::remove_all(benchFolder);
    tone::HistoryStore history(benchFolder, 500);
    // The history is filled to its cap outside the timed loop. Every timed record then adds a
    // 501st entry and drops the oldest, so the file keeps about the same size throughout.
    for (int i = 0; i < 500; ++i) {
        history.record(tone::HistoryEntry::make(tone::ToneID{"softer"}, text(400, 'o'), text(400, 'r'), "Thunderbird"));
    }
    for (auto _ : state) {
        history.record(tone::HistoryEntry::make(tone::ToneID{"softer"}, text(400, 'o'), text(400, 'r'), "Thunderbird"));
    }
    // Reported beside the timing to confirm that the list stayed at 500 entries.
    state.counters["entries"] = static_cast<double>(history.entries().size());
}
BENCHMARK(historyRecord500)->Unit(benchmark::kMillisecond);

// Times the encoding alone, without a store or disk access; set against historyRecord500 it shows
// how much of a record goes to the rest, such as the write.
void historyEncode500(benchmark::State& state) {
    std::vector<tone::HistoryEntry> entries;
    for (int i = 0; i < 500; ++i) {
        entries.push_back(tone::HistoryEntry::make(tone::ToneID{"softer"}, text(400, 'o'), text(400, 'r'), "Thunderbird"));
    }
    // Keeps the compiler from dropping the call because its result is unused.
    for (auto _ : state) benchmark::DoNotOptimize(tone::HistoryStore::encode(entries));
}
BENCHMARK(historyEncode500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // The prefix is 9 characters long, so "--folder=/mnt/x" gives "/mnt/x/storage-bench". The
        // added subfolder matters because the benchmarks delete benchFolder recursively, and the
        // folder the user named must survive that.
        if (argument.starts_with("--folder=")) benchFolder = std::filesystem::path(argument.substr(9)) / "storage-bench";
    }
    benchmark::Initialize(&argc, argv);
    // The benchmark functions run here, not at registration, so they see the folder chosen above.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(benchFolder);
    return 0;
}
