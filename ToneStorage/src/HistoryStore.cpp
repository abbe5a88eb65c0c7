/*
 * Keeps the rewrite history as a newest-first list in memory and mirrors it in one JSON file. The
 * constructor loads it, record() rewrites the whole file and clear() deletes it. A failed load
 * sets damagedFile_, which makes the next save ask for the old content to be kept aside. Changes
 * to the list go through assign() and write outcomes through noteWrite(), which emit the signals.
 */
#include "ToneStorage/HistoryStore.h"

#include "JsonShape.h"
#include "JsonWriter.h"
#include "StorageLog.h"
#include "ToneStorage/PrivateFile.h"
#include "ToneStorage/StoragePaths.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tone {
namespace {

void sortNewestFirst(std::vector<HistoryEntry>& entries) {
    // Stability settles ties: record() puts the new entry in front, so it stays ahead of older
    // ones with the same date.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry& a, const HistoryEntry& b) { return a.date > b.date; });
}

/// The members of HistoryEntry::toJson, in its order, written directly.
void appendEntry(std::string& out, const HistoryEntry& entry) {
    // The id needs no JSON escaping because a UUID's text has only hex digits and hyphens. The
    // keys must stay those HistoryEntry::fromJson reads, or saved files would no longer load.
    out += R"({"id":")";
    out += entry.id.string();
    out += R"(","date":)";
    jsonwriter::appendNumber(out, entry.date.secondsSince2001);
    out += R"(,"toneID":)";
    jsonwriter::appendString(out, entry.toneID.rawValue);
    out += R"(,"original":)";
    jsonwriter::appendString(out, entry.original);
    out += R"(,"rewritten":)";
    jsonwriter::appendString(out, entry.rewritten);
    if (entry.appName) {
        out += R"(,"appName":)";
        jsonwriter::appendString(out, *entry.appName);
    }
    out += '}';
}

}  // namespace

HistoryStore::HistoryStore(std::filesystem::path directory, LimitFunction limit, QObject* parent)
    : QObject(parent), directory_(std::move(directory)), limit_(std::move(limit)) {
    // No receiver can be connected to this object yet, so the outcome of this first load has to be
    // read from its state, not from signals.
    reload();
}

HistoryStore::HistoryStore(std::filesystem::path directory, int limit, QObject* parent)
    : HistoryStore(std::move(directory), [limit] { return limit; }, parent) {}

std::filesystem::path HistoryStore::defaultDirectory() {
    return storagepaths::dataHome() / storagepaths::programFolder;
}

void HistoryStore::record(HistoryEntry entry) {
    std::vector<HistoryEntry> list;
    list.reserve(entries_.size() + 1);
    list.push_back(std::move(entry));
    list.insert(list.end(), entries_.begin(), entries_.end());
    sortNewestFirst(list);
    // A missing limit function, zero or a negative limit all keep one entry. With a limit of 50
    // and 50 entries held, the list grows to 51 and the one with the oldest date goes, which can
    // be the new entry itself.
    const auto keep = static_cast<std::size_t>(std::max(1, limit_ ? limit_() : 1));
    if (list.size() > keep) list.resize(keep);
    assign(std::move(list));
    (void)save();
}

Result<Ok, StorageError> HistoryStore::clear() {
    const auto path = file();
    // A file that is already gone counts as cleared. Any other error returns before the list in
    // memory is touched.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return Failure{StorageError{"remove", path.string(), {errno, std::generic_category()}}};
    }
    // The damaged copies kept aside hold old rewrites too: clearing the history removes them.
    privatefile::removeAsideCopies(path);
    privatefile::removeStaleTemporaries(path);
    damagedFile_ = false;
    assign({});
    noteWrite(Ok{});  // memory and disk agree again
    return Ok{};
}

void HistoryStore::reload() {
    privatefile::makePrivate(directory_);
    privatefile::removeStaleTemporaries(file());
    const auto read = privatefile::readWhole(file());
    damagedFile_ = false;
    if (const auto unwritable = privatefile::unwritableLink(file())) {
        // The link, not its content, is at fault: nothing to set aside, and no write can pass.
        storagelog::problem(
            "History file " + file().string() +
            " is a link that cannot be written through; history will not be saved: " +
            unwritable->description());
        noteWrite(Failure{*unwritable});
        return assign({});
    }
    // No file is the normal state before the first save, so it is not treated as damage.
    if (read.status == privatefile::ReadStatus::missing) return assign({});
    if (read.status == privatefile::ReadStatus::read) {
        auto decoded = decode(read.content);
        if (decoded) {
            // The file's order is not relied on. The limit is not applied here either; a longer
            // list is trimmed at the next record().
            sortNewestFirst(decoded.value());
            return assign(std::move(decoded.value()));
        }
    }
    // Nothing is moved yet: the flag only tells the next save() to keep the old content.
    damagedFile_ = true;
    storagelog::problem("History file " + file().string() +
                        " could not be read; starting empty and keeping it as " +
                        privatefile::asidePath(file()).string());
    assign({});
}

Result<Ok, StorageError> HistoryStore::save() {
    const auto old = damagedFile_ ? privatefile::OldContent::keepAsDamaged : privatefile::OldContent::replace;
    auto written = privatefile::writeAtomically(file(), encode(entries_), old);
    // The flag survives a failed write, so the next attempt still asks to keep the damaged
    // content.
    if (written) damagedFile_ = false;
    else storagelog::problem("History not saved: " + written.error().description());
    noteWrite(written);
    return written;
}

void HistoryStore::noteWrite(const Result<Ok, StorageError>& written) {
    if (written) {
        // A success is announced only when it ends an earlier error; a failure is announced each
        // time, even with the same text.
        if (saveError_.isEmpty()) return;
        saveError_.clear();
    } else {
        saveError_ = QString::fromStdString(written.error().reason());
    }
    Q_EMIT saveErrorChanged(saveError_);
}

std::string HistoryStore::encode(const std::vector<HistoryEntry>& entries) {
    std::string out = "[";
    for (const auto& entry : entries) {
        // A size above 1 means an entry already follows the "[", so a comma is due. An empty list
        // gives "[]".
        if (out.size() > 1) out += ',';
        appendEntry(out, entry);
    }
    out += ']';
    return out;
}

Result<std::vector<HistoryEntry>, JsonError> HistoryStore::decode(std::string_view text) {
    // Depth is checked on the raw text, before the parser builds any nested values from it.
    if (jsonshape::nestingDepth(text, maximumDepth) > maximumDepth) {
        return Failure{JsonError{"history file nests too deeply"}};
    }
    // With exceptions turned off, a syntax error comes back as a discarded value.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return Failure{JsonError{"history file is not JSON"}};
    if (!parsed.is_array()) return Failure{JsonError{"history file is not an array"}};
    std::vector<HistoryEntry> entries;
    entries.reserve(parsed.size());
    for (const auto& element : parsed) {
        auto entry = HistoryEntry::fromJson(element);
        // One bad entry rejects the whole file, so reload() treats it as damaged instead of
        // silently losing that entry at the next save.
        if (!entry) return Failure{entry.error()};
        entries.push_back(std::move(entry.value()));
    }
    return entries;
}

void HistoryStore::assign(std::vector<HistoryEntry> entries) {
    // An unchanged list emits nothing, so reloading the same content causes no needless updates.
    if (entries == entries_) return;
    entries_ = std::move(entries);
    Q_EMIT entriesChanged();
}

}  // namespace tone
