#pragma once
// The rewrite history, newest first, mirrored in one JSON file (an array of entries in the
// order of `entries`) at <directory>/history.json. Every record rewrites the whole file
// atomically (folder 0700, file 0600). Bound to the main thread.
//
// A file that cannot be read or decoded (or nests deeper than `maximumDepth`) gives an empty
// history; it is kept as history.json.bad (earlier ones as .bad.1 and .bad.2, the oldest
// dropped) when the next write replaces it, so a damaged history is never lost without a
// trace. clear() removes the file and every kept copy. A history.json that is a symbolic link
// is written through and stays a link. Opening the store makes its folder private (0700)
// when it is not.
//
// A write that fails leaves the file as it was and the entries in memory; saveError() then
// holds the reason and saveErrorChanged reports it, until a later write or clear() succeeds
// (which reports the empty reason: memory and disk agree again). A history.json that is a
// link no write can pass (a loop, a target in a missing folder) is reported so on loading.

#include "ToneCore/Result.h"
#include "ToneStorage/HistoryEntry.h"
#include "ToneStorage/StorageError.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace tone {

class HistoryStore : public QObject {
    Q_OBJECT
public:
    /// Called at every record: the current cap on the number of entries (below 1 keeps one).
    using LimitFunction = std::function<int()>;

    /// The file is an array of entry objects, two levels deep; anything deeper than this is
    /// no history file.
    static constexpr std::size_t maximumDepth = 32;

    HistoryStore(std::filesystem::path directory, LimitFunction limit, QObject* parent = nullptr);
    HistoryStore(std::filesystem::path directory, int limit, QObject* parent = nullptr);

    /// $XDG_DATA_HOME/Quorvel (default ~/.local/share/Quorvel). Not created here.
    static std::filesystem::path defaultDirectory();

    const std::vector<HistoryEntry>& entries() const { return entries_; }
    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path file() const { return directory_ / "history.json"; }

    /// Puts the entry in date order (newest first; an entry dated like older ones goes ahead
    /// of them), keeps the newest max(1, limit) entries and saves. Never fails.
    void record(HistoryEntry entry);

    /// Removes the history file (a missing file is fine) and empties the list. Any other
    /// failure is returned and leaves the list and the file as they were.
    Result<Ok, StorageError> clear();

    /// Reads the file again: all its entries, newest first, or none when it is damaged.
    void reload();

    /// Writes `entries` to the file. A failure is logged and reported through saveError; the
    /// list keeps its value and a later save catches the file up.
    Result<Ok, StorageError> save();

    /// Why the last write failed (the system's reason and the file); empty when it succeeded.
    QString saveError() const { return saveError_; }

    /// The file form of a list of entries, and back (failing on any bad entry).
    static std::string encode(const std::vector<HistoryEntry>& entries);
    static Result<std::vector<HistoryEntry>, JsonError> decode(std::string_view text);

Q_SIGNALS:
    void entriesChanged();
    /// A write failed (with its reason), or one succeeded after a failure (empty reason).
    void saveErrorChanged(const QString& reason);

private:
    void assign(std::vector<HistoryEntry> entries);
    void noteWrite(const Result<Ok, StorageError>& written);

    std::filesystem::path directory_;
    LimitFunction limit_;
    std::vector<HistoryEntry> entries_;
    bool damagedFile_ = false;
    QString saveError_;
};

}  // namespace tone
