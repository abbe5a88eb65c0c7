#include "PhraseIndex.h"

#include <algorithm>
#include <tuple>

namespace tone::analysis {

std::uint32_t PhraseIndex::newGroup() {
    return groups_++;
}

void PhraseIndex::add(std::uint32_t group, std::span<const std::uint32_t> rest, Value value) {
    if (rest.empty()) return;
    const auto begin = std::uint32_t(words_.size());
    words_.insert(words_.end(), rest.begin(), rest.end());
    phrases_.push_back({group, rest[0], rest.size() > 1 ? rest[1] : noThird, begin,
                        std::uint32_t(words_.size()), std::uint32_t(phrases_.size()), value});
}

void PhraseIndex::finish() {
    // By group, second and third word; within those longest first, then in the order added.
    std::sort(phrases_.begin(), phrases_.end(), [](const Phrase& a, const Phrase& b) {
        const std::uint32_t la = a.restEnd - a.restBegin, lb = b.restEnd - b.restBegin;
        return std::tie(a.group, a.second, a.third, lb, a.added) <
               std::tie(b.group, b.second, b.third, la, b.added);
    });
    phrases_.shrink_to_fit();
    words_.shrink_to_fit();
}

PhraseIndex::Match PhraseIndex::longestAt(std::uint32_t group, std::span<const std::uint32_t> words,
                                          std::size_t at, std::size_t count) const {
    if (at + 1 >= count) return {};
    const auto range = [&](std::uint32_t third) {
        return std::equal_range(
            phrases_.begin(), phrases_.end(), Phrase{group, words[at + 1], third, 0, 0, 0, {}},
            [](const Phrase& a, const Phrase& b) {
                return std::tie(a.group, a.second, a.third) < std::tie(b.group, b.second, b.third);
            });
    };
    // Every phrase of three words or more is longer than one that ends at the second word.
    if (at + 2 < count && words[at + 2] != noThird) {  // an unlisted word begins no phrase
        const auto [first, last] = range(words[at + 2]);
        for (auto phrase = first; phrase != last; ++phrase) {
            const std::size_t rest = phrase->restEnd - phrase->restBegin;
            if (at + rest >= count) continue;
            bool match = true;
            for (std::size_t i = 2; match && i < rest; ++i)
                match = words[at + 1 + i] == words_[phrase->restBegin + i];
            if (match) return {rest + 1, phrase->value};
        }
    }
    if (const auto [first, last] = range(noThird); first != last) return {2, first->value};
    return {};
}

}  // namespace tone::analysis
