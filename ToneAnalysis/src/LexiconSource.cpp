#include "ToneAnalysis/LexiconSource.h"

#include "TermIndex.h"

#include <sys/stat.h>

namespace tone {
namespace {

// What identifies one version of a file on disk.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

std::optional<FileStamp> stampOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

// The lexicon in `file`, compiled; null when it does not load.
std::shared_ptr<const analysis::TermIndex> compiledFile(const std::filesystem::path& file) {
    const auto lexicon = LexiconFolder::readFile(file);
    return lexicon ? compileLexicon(lexicon.value()) : nullptr;
}

}  // namespace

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

std::shared_ptr<const analysis::TermIndex> LexiconFolderSource::own(
    std::string_view language) const {
    const auto now = clock_();
    std::shared_ptr<const Cached> known;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = cache_.find(language); it != cache_.end()) {
            if (now - it->second.at < freshnessInterval) return it->second.cached->index;
            known = it->second.cached;
        }
    }
    const auto file = folder_.fileFor(language);
    if (!file) return nullptr;
    const auto stamp = stampOf(file.value());
    if (!known || known->stamp != stamp)
        known = std::make_shared<const Cached>(
            Cached{stamp, stamp ? compiledFile(file.value()) : nullptr});
    std::lock_guard lock(mutex_);
    cache_[std::string(language)] = Checked{known, now};
    return known->index;
}

std::shared_ptr<const analysis::TermIndex> LexiconFolderSource::fallback() const {
    std::call_once(fallbackOnce_, [this] { fallback_ = compileFallback(folder_.all()); });
    return fallback_;
}

std::shared_ptr<const analysis::TermIndex> compileLexicon(const Lexicon& lexicon) {
    using Kind = ToneSignal::Kind;
    auto index = std::make_shared<analysis::TermIndex>();
    index->add(lexicon.profanity, Kind::profanity);
    index->add(lexicon.insults, Kind::insult);
    index->add(lexicon.secondPersonAccusations, Kind::secondPersonAccusation);
    index->add(lexicon.absolutes, Kind::absolute);
    index->add(lexicon.passiveAggressive, Kind::passiveAggressive);
    return index;
}

std::shared_ptr<const analysis::TermIndex> compileFallback(const std::vector<Lexicon>& lexicons) {
    auto index = std::make_shared<analysis::TermIndex>();
    for (const auto& lexicon : lexicons) {
        index->add(lexicon.profanity, ToneSignal::Kind::profanity);
        index->add(lexicon.insults, ToneSignal::Kind::insult);
    }
    return index;
}

}  // namespace tone
