#include "PhraseIndex.h"

#include <algorithm>

namespace tone::analysis {

std::uint32_t PhraseIndex::newGroup() {
    groups_.emplace_back();
    return std::uint32_t(groups_.size() - 1);
}

void PhraseIndex::add(std::uint32_t group, std::vector<std::string> rest, Value value) {
    if (rest.empty()) return;
    BySecond& bySecond = groups_[group][rest.front()];
    Phrases& phrases = rest.size() == 1 ? bySecond.twoWords : bySecond.byThird[rest[1]];
    // After every phrase at least as long: phrases of one length keep the order they came in.
    const auto at = std::find_if(phrases.begin(), phrases.end(),
                                 [&](const Phrase& p) { return p.rest.size() < rest.size(); });
    phrases.insert(at, Phrase{std::move(rest), value});
}

PhraseIndex::Match PhraseIndex::longestAt(std::uint32_t group, const TokenList& text,
                                          std::size_t at, std::size_t count) const {
    if (at + 1 >= count) return {};
    const Group& byNext = groups_[group];
    const auto second = byNext.find(text.key(at + 1));
    if (second == byNext.end()) return {};
    // Every phrase of three words or more is longer than one that ends at the second word.
    if (at + 2 < count) {
        const auto third = second->second.byThird.find(text.key(at + 2));
        if (third != second->second.byThird.end())
            for (const Phrase& phrase : third->second) {
                if (at + phrase.rest.size() >= count) continue;
                bool match = true;
                for (std::size_t i = 2; match && i < phrase.rest.size(); ++i)
                    match = text.word(at + 1 + i) == phrase.rest[i];
                if (match) return {phrase.rest.size() + 1, phrase.value};
            }
    }
    if (const auto& two = second->second.twoWords; !two.empty()) return {2, two.front().value};
    return {};
}

}  // namespace tone::analysis
