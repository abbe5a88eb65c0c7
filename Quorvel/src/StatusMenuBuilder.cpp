#include "StatusMenuBuilder.h"

#include "ToneCore/Text.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>

namespace tone::StatusMenuBuilder {
namespace {

// Splits at every Unicode white-space character (line breaks included) and joins the
// non-empty pieces with one space.
std::string foldWhitespace(std::string_view text) {
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString folded;
    bool pendingSpace = false;
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        const UChar32 c = source.char32At(i);
        if (u_isUWhiteSpace(c)) {
            pendingSpace = !folded.isEmpty();
            continue;
        }
        if (pendingSpace) folded.append(u' ');
        pendingSpace = false;
        folded.append(c);
    }
    std::string out;
    folded.toUTF8String(out);
    return out;
}

}  // namespace

std::string shortened(std::string_view text, std::size_t limit) {
    std::string joined = foldWhitespace(text);
    if (joined.empty()) return "(empty)";
    if (text::graphemeCount(joined) <= limit) return joined;
    return text::trimmedHorizontal(text::prefixGraphemes(joined, limit)) + "…";
}

std::vector<RecentTransformationItem> recentItems(const std::vector<HistoryEntry>& history,
                                                  const std::vector<Tone>& tones) {
    std::map<ToneID, const Tone*> byID;
    for (const Tone& tone : tones) byID.emplace(tone.id, &tone);  // the first wins

    std::vector<const HistoryEntry*> sorted;
    sorted.reserve(history.size());
    for (const HistoryEntry& entry : history) sorted.push_back(&entry);
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const HistoryEntry* a, const HistoryEntry* b) { return a->date > b->date; });
    if (sorted.size() > maximumRecentItems) sorted.resize(maximumRecentItems);

    std::vector<RecentTransformationItem> rows;
    for (const HistoryEntry* entry : sorted) {
        const auto found = byID.find(entry->toneID);
        const Tone* tone = found == byID.end() ? nullptr : found->second;
        RecentTransformationItem row;
        row.id = entry->id;
        row.title = (tone ? tone->emoji : std::string("💬")) + " " +
                    shortened(entry->rewritten, maximumTitleLength);
        row.toolTip = tone ? tone->title : entry->toneID.rawValue;
        if (entry->appName) row.toolTip += " · " + *entry->appName;
        row.toolTip += "\nOriginal: " + shortened(entry->original, maximumOriginalLength);
        row.rewritten = entry->rewritten;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<StatusMenuItem> items(const std::vector<HistoryEntry>& history,
                                  const std::vector<Tone>& tones, bool historyEnabled,
                                  bool accessibilityGranted,
                                  const std::optional<FrontApp>& frontApp) {
    std::vector<StatusMenuItem> out;
    if (!accessibilityGranted) {
        out.push_back(StatusMenuItem::grantAccess("Needs Accessibility access…"));
        out.push_back(StatusMenuItem::separator());
    }
    out.push_back(StatusMenuItem::sectionHeader("Recent"));
    if (historyEnabled) {
        auto rows = recentItems(history, tones);
        if (rows.empty()) out.push_back(StatusMenuItem::note("No transformations yet"));
        for (auto& row : rows) out.push_back(StatusMenuItem::recentRow(std::move(row)));
    } else {
        out.push_back(StatusMenuItem::note("History is off — turn it on in Settings"));
    }
    out.push_back(StatusMenuItem::separator());
    if (frontApp) {
        out.push_back(StatusMenuItem::appToggle("Work in " + frontApp->name, frontApp->isEnabled,
                                                frontApp->bundleID, frontApp->name));
    }
    out.push_back(StatusMenuItem::openSettings("Settings…"));
    out.push_back(StatusMenuItem::checkForUpdates("Check for Updates…"));
    out.push_back(StatusMenuItem::separator());
    out.push_back(StatusMenuItem::quit("Quit Quorvel"));
    return out;
}

}  // namespace tone::StatusMenuBuilder
