#include "TermIndex.h"

#include "ToneCore/Text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tone::analysis {

void TermIndex::add(const TermSet& set, ToneSignal::Kind kind) {
    if (std::find(kindOrder_.begin(), kindOrder_.end(), kind) == kindOrder_.end())
        kindOrder_.push_back(kind);
    for (const auto& word : set.words) addEntry(word, kind, false);
    for (const auto& stem : set.stems) addEntry(stem, kind, true);
}

void TermIndex::addEntry(const std::string& written, ToneSignal::Kind kind, bool stem) {
    const TokenList list = tokenize(tone::text::validUtf8(written));
    if (list.size() == 0) return;  // no letter or digit: never matches
    Entry entry{written, {}, kind, stem};
    for (std::size_t i = 0; i < list.size(); ++i) entry.tokens.emplace_back(list.word(i));
    const auto index = std::uint32_t(entries_.size());
    auto& tokens = entry.tokens;
    if (stem && tokens.size() == 1)
        stems_.insert(tokens.front(), index);
    else if (tokens.size() >= 3 || (tokens.size() == 2 && !stem))
        byFirst_[tokens[0]].bySecond[tokens[1]].push_back(index);
    else
        byFirst_[tokens[0]].entries.push_back(index);
    entries_.push_back(std::move(entry));
}

bool TermIndex::matchesAt(const Entry& entry, const TokenList& text, std::size_t at) const {
    const std::size_t count = entry.tokens.size();
    if (at + count > text.size()) return false;
    for (std::size_t k = 0; k + 1 < count; ++k)
        if (text.word(at + k) != entry.tokens[k]) return false;
    const std::string_view last = text.word(at + count - 1);
    const std::string& want = entry.tokens.back();
    if (!entry.stem) return last == want;
    return last.starts_with(want) && text.boundaryAt(at + count - 1, want.size());
}

// Calls visit(entryIndex) for every entry that matches at word `at`.
template <class Visit>
void TermIndex::eachCandidate(const TokenList& text, std::size_t at, Visit visit) const {
    const std::string_view word = text.word(at);
    if (const auto it = byFirst_.find(word); it != byFirst_.end()) {
        for (std::uint32_t index : it->second.entries)
            if (matchesAt(entries_[index], text, at)) visit(index);
        const auto& bySecond = it->second.bySecond;
        if (at + 1 < text.size())
            if (const auto next = bySecond.find(text.word(at + 1)); next != bySecond.end())
                for (std::uint32_t index : next->second)
                    if (matchesAt(entries_[index], text, at)) visit(index);
    }
    stems_.eachPrefix(word, [&](std::size_t length, const std::vector<std::uint32_t>& values) {
        if (text.boundaryAt(at, length))
            for (std::uint32_t index : values) visit(index);
    });
}

std::vector<TermMatch> TermIndex::firstMatches(const TokenList& text) const {
    constexpr auto none = std::numeric_limits<std::uint32_t>::max();
    std::array<std::uint32_t, allToneSignalKinds.size()> best;
    best.fill(none);
    for (std::size_t at = 0; at < text.size(); ++at)
        eachCandidate(text, at, [&](std::uint32_t index) {
            auto& slot = best[std::size_t(entries_[index].kind)];
            slot = std::min(slot, index);
        });
    std::vector<TermMatch> out;
    for (ToneSignal::Kind kind : kindOrder_)
        if (best[std::size_t(kind)] != none)
            out.push_back({kind, entries_[best[std::size_t(kind)]].written});
    return out;
}

}  // namespace tone::analysis
