#include "TermIndex.h"

#include "ToneCore/Text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tone::analysis {
namespace {

constexpr char mask = '*';

std::u32string codePoints(std::string_view utf8) {
    std::u32string out;
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = std::int32_t(utf8.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : char32_t(c));
    }
    return out;
}

// True when the masked word spells the entry (a stem: begins with it), an asterisk standing
// for any one letter, and at least one asterisk stands for a letter of the entry.
bool spells(std::u32string_view masked, std::u32string_view entry, bool stem) {
    if (masked.size() < entry.size() || (!stem && masked.size() != entry.size())) return false;
    bool hidden = false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (masked[i] == char32_t(mask))
            hidden = true;
        else if (masked[i] != entry[i])
            return false;
    }
    return hidden;
}

}  // namespace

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
    if (kind == ToneSignal::Kind::profanity && tokens.size() == 1)
        maskable_.emplace_back(codePoints(tokens.front()), index);
    if (stem && tokens.size() == 1)
        stems_.insert(tokens.front(), index);
    else if (tokens.size() >= 5 || (tokens.size() == 4 && !stem))
        byFirst_[tokens[0]].bySecond[tokens[1]].byThird[tokens[2]].byFourth[tokens[3]].push_back(
            index);
    else if (tokens.size() == 4 || (tokens.size() == 3 && !stem))
        byFirst_[tokens[0]].bySecond[tokens[1]].byThird[tokens[2]].entries.push_back(index);
    else if (tokens.size() == 3 || (tokens.size() == 2 && !stem))
        byFirst_[tokens[0]].bySecond[tokens[1]].entries.push_back(index);
    else
        byFirst_[tokens[0]].entries.push_back(index);
    entries_.push_back(std::move(entry));
}

bool TermIndex::matchesAt(const Entry& entry, const TokenList& text, std::size_t at,
                          std::size_t known) const {
    const std::size_t count = entry.tokens.size();
    if (known >= count) return true;  // a whole entry of words that the index matched
    if (at + count > text.size()) return false;
    for (std::size_t k = known; k + 1 < count; ++k)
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
    if (const auto it = byFirst_.find(text.key(at)); it != byFirst_.end()) {
        for (std::uint32_t index : it->second.entries)
            if (matchesAt(entries_[index], text, at, 1)) visit(index);
        const auto& bySecond = it->second.bySecond;
        if (at + 1 < text.size())
            if (const auto next = bySecond.find(text.key(at + 1)); next != bySecond.end()) {
                for (std::uint32_t index : next->second.entries)
                    if (matchesAt(entries_[index], text, at, 2)) visit(index);
                const auto& byThird = next->second.byThird;
                if (at + 2 < text.size())
                    if (const auto third = byThird.find(text.key(at + 2)); third != byThird.end()) {
                        for (std::uint32_t index : third->second.entries)
                            if (matchesAt(entries_[index], text, at, 3)) visit(index);
                        const auto& byFourth = third->second.byFourth;
                        if (at + 3 < text.size())
                            if (const auto fourth = byFourth.find(text.key(at + 3));
                                fourth != byFourth.end())
                                for (std::uint32_t index : fourth->second)
                                    if (matchesAt(entries_[index], text, at, 4)) visit(index);
                    }
            }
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
    auto& profanity = best[std::size_t(ToneSignal::Kind::profanity)];
    if (profanity == none)
        if (const auto masked = firstMaskedProfanity(text)) profanity = *masked;
    std::vector<TermMatch> out;
    for (ToneSignal::Kind kind : kindOrder_)
        if (best[std::size_t(kind)] != none)
            out.push_back({kind, entries_[best[std::size_t(kind)]].written});
    return out;
}

std::optional<std::uint32_t> TermIndex::firstMaskedProfanity(const TokenList& text) const {
    const std::string_view scanned = text.text;
    if (maskable_.empty() || scanned.find(mask) == std::string_view::npos) return std::nullopt;
    std::optional<std::uint32_t> found;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A masked word begins with letters and holds asterisks, with letters between or
        // after them: "f***", "sh*t", "f**king".
        std::size_t end = text.spans[at].begin + text.spans[at].size;
        if (end >= scanned.size() || scanned[end] != mask) continue;
        std::u32string masked = codePoints(text.word(at));
        while (end < scanned.size() && scanned[end] == mask) {
            for (; end < scanned.size() && scanned[end] == mask; ++end) masked.push_back(mask);
            if (at + 1 < text.size() && text.spans[at + 1].begin == end) {
                ++at;
                masked += codePoints(text.word(at));
                end = text.spans[at].begin + text.spans[at].size;
            }
        }
        // One asterisk at the end is a search pattern ("log*", "dam*"), not a mask.
        if (masked.size() >= 2 && masked.back() == char32_t(mask) &&
            masked[masked.size() - 2] != char32_t(mask))
            continue;
        for (const auto& [entry, index] : maskable_)
            if ((!found || index < *found) && spells(masked, entry, entries_[index].stem))
                found = index;
    }
    return found;
}

}  // namespace tone::analysis
