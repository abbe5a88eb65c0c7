/*
 * Turns the lexicon files of a folder into compiled indexes and keeps them for lookups from
 * several threads. `own` serves one language and looks at its file again once freshnessInterval
 * has passed; `fallback` builds a single index over the folder's languages, once. Both prefer an
 * index from the folder's compiled lists while its digest matches the JSON file, and otherwise
 * compile that file. The cache is guarded by mutex_, and an index already handed out outlives its
 * cache entry because the caller shares ownership.
 */
#include "ToneAnalysis/LexiconSource.h"

#include "CompiledLists.h"
#include "ListDecoding.h"
#include "TermIndex.h"

#include <sys/stat.h>

#include <algorithm>

namespace tone {
namespace {

// What identifies one version of a file on disk.
struct FileStamp {
    // A file replaced by another normally shows in the inode, one edited in place in its size or
    // modification time.
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// None for any failure of stat, not just for a missing file.
std::optional<FileStamp> stampOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// The lexicon in `file`, compiled; null when it does not load.
std::shared_ptr<const analysis::TermIndex> compiledFile(const std::filesystem::path& file,
                                                        bool onlyHostile) {
    analysis::FileBytes bytes;
    if (analysis::FileBytes::read(file, LexiconFolder::maximumFileSize, bytes) !=
        analysis::FileBytes::Outcome::read)
        return nullptr;
    return compileLexiconFile(bytes.view(), onlyHostile);
}

}  // namespace

// Not changed once made, so threads can read it without the lock; a changed file gets a new one.
// Failures are kept as well, which spares a broken file from being decoded again until its stamp
// changes.
struct LexiconFolderSource::Cached {
    std::optional<FileStamp> stamp;                    // none: there was no file
    std::shared_ptr<const analysis::TermIndex> index;  // null: no file, or it did not decode
};

LexiconFolderSource::LexiconFolderSource(LexiconFolder folder, Clock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}
LexiconFolderSource::~LexiconFolderSource() = default;

std::shared_ptr<const LexiconFolderSource> LexiconFolderSource::bundled() {
    static const auto source =
        std::make_shared<const LexiconFolderSource>(LexiconFolder(bundledLexiconFolder()));
    return source;
}

std::shared_ptr<const analysis::TermMatcher> LexiconFolderSource::own(
    std::string_view language) const {
    const auto now = clock_();
    std::shared_ptr<const Cached> known;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = cache_.find(language); it != cache_.end()) {
            // Within the interval the answer comes without touching the disk, even when it is
            // null.
            if (now - it->second.at < freshnessInterval) return it->second.cached->index;
            known = it->second.cached;
        }
    }
    const auto file = folder_.fileFor(language);
    if (!file) return nullptr;
    // The lock is not held from here to the store, so slow file work does not hold up other
    // languages; two threads may load the same file, and the later store stays. The stamp is taken
    // before the load: if the file changes in between, the old stamp is kept and the next check
    // loads again.
    const auto stamp = stampOf(file.value());
    // Two absent stamps compare equal, so a file that is still missing keeps its entry.
    if (!known || known->stamp != stamp)
        known = std::make_shared<const Cached>(Cached{stamp, stamp ? load(file.value()) : nullptr});
    std::lock_guard lock(mutex_);
    // Also stored when nothing changed, to start a new interval from the time this call began.
    cache_[std::string(language)] = Checked{known, now};
    return known->index;
}

const analysis::CompiledLists* LexiconFolderSource::compiled() const {
    std::call_once(compiledOnce_,
                   [this] { compiled_ = analysis::CompiledLists::open(folder_.folder()); });
    return compiled_.get();
}

std::shared_ptr<const analysis::TermIndex> LexiconFolderSource::compiledIndex(
    const std::filesystem::path& file) const {
    using Kind = analysis::CompiledLists::Kind;
    const auto* lists = compiled();
    const auto* item = lists ? lists->find(Kind::lexicon, file.filename().string()) : nullptr;
    // A compiled index counts only when it was made from exactly one source whose digest equals
    // that of the file now. The digest comes last because it needs the file's contents.
    if (!item || item->sources.size() != 1 || analysis::digestFile(file) != item->sources[0].second)
        return nullptr;
    return lists->read<analysis::TermIndex>(*item);
}

std::shared_ptr<const analysis::TermIndex> LexiconFolderSource::load(
    const std::filesystem::path& file) const {
    if (auto index = compiledIndex(file)) return index;
    return compiledFile(file, false);
}

std::shared_ptr<const analysis::TermMatcher> LexiconFolderSource::fallback() const {
    // Runs once for the source, so files changed afterwards do not reach the fallback, unlike
    // `own`.
    std::call_once(fallbackOnce_, [this] {
        // The files LexiconFolder::all() reads, in the same order. A language compiled and
        // unchanged lends its index; else its compiled lists do, mapped, or its profanity and
        // insults are compiled now.
        std::vector<std::shared_ptr<const analysis::TermIndex>> indexes;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder_.folder(), ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().extension() != ".json") continue;
            const auto stamp = stampOf(it->path());
            std::shared_ptr<const analysis::TermIndex> index;
            {
                std::lock_guard lock(mutex_);
                // The cache is keyed by language code and fileFor appends ".json", so the stem of
                // en.json finds the entry for "en".
                if (const auto known = cache_.find(it->path().stem().string());
                    known != cache_.end() && known->second.cached->stamp == stamp)
                    index = known->second.cached->index;
            }
            if (!index) index = compiledIndex(it->path());
            if (!index) index = compiledFile(it->path(), true);
            if (index) indexes.push_back(std::move(index));
        }
        // Gives the indexes a fixed order by language, as the directory's own order is
        // unspecified.
        std::stable_sort(indexes.begin(), indexes.end(), [](const auto& a, const auto& b) {
            return a->language() < b->language();
        });
        fallback_ = std::make_shared<analysis::FallbackIndex>(std::move(indexes));
    });
    return fallback_;
}

std::shared_ptr<const analysis::TermIndex> compileLexicon(const Lexicon& lexicon) {
    using Kind = ToneSignal::Kind;
    analysis::TermIndex::Builder builder;
    builder.add(lexicon.profanity, Kind::profanity);
    builder.add(lexicon.insults, Kind::insult);
    builder.add(lexicon.secondPersonAccusations, Kind::secondPersonAccusation);
    builder.add(lexicon.absolutes, Kind::absolute);
    builder.add(lexicon.passiveAggressive, Kind::passiveAggressive);
    return builder.build(lexicon.language);
}

std::shared_ptr<const analysis::TermIndex> compileLexiconFile(std::string_view bytes,
                                                              bool onlyHostile) {
    // Bytes that do not pass the check give null before anything is written. Otherwise the index
    // is written to a blob in memory and read back from it, so no Lexicon is built on the way.
    const auto scan = analysis::LexiconScan::check(bytes);
    if (!scan) return nullptr;
    analysis::BlobWriter writer;
    analysis::writeLexiconIndex(*scan, onlyHostile, writer);
    auto [keeper, blob] = analysis::ownedBlob(writer);
    return analysis::TermIndex::read(blob, std::move(keeper), false);
}

}  // namespace tone
