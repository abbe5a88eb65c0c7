/*
 * Stores phrases as word numbers under groups and finds the longest one that continues at a place
 * in a text. The Builder collects phrases, may renumber their words, and then writes a pair filter
 * followed by four arrays; read views them in that same order. Renumbering has to come before
 * writing, since the sort order rests on the numbers. Look-ups depend on that order: the filter
 * turns away a pair of group and second word, binary searches narrow by second and third word, and
 * the remaining words are compared one by one.
 */
#include "PhraseIndex.h"

#include <algorithm>
#include <tuple>

namespace tone::analysis {

std::uint32_t PhraseIndex::Builder::newGroup() {
    return groups_++;
}

// `rest` is the phrase without its first word, for which the group stands: a rest of 7, 9, 4 has
// second word 7 and third word 9. The group must come from newGroup, as write counts into an array
// sized by groups_.
void PhraseIndex::Builder::add(std::uint32_t group, std::span<const std::uint32_t> rest,
                               Value value) {
    // A phrase of a single word has no second word to be found by, so it is not stored.
    if (rest.empty()) return;
    const auto begin = std::uint32_t(words_.size());
    words_.insert(words_.end(), rest.begin(), rest.end());
    phrases_.push_back({group, rest[0], rest.size() > 1 ? rest[1] : noThird, begin,
                        std::uint32_t(words_.size()), value});
}

// newNumber is indexed by the old number and must cover every word added. second and third are
// copies of entries in words_ and have to change with them; noThird is a marker, not an index.
void PhraseIndex::Builder::renumber(const std::vector<std::uint32_t>& newNumber) {
    for (std::uint32_t& word : words_) word = newNumber[word];
    for (Added& p : phrases_) {
        p.second = newNumber[p.second];
        if (p.third != noThird) p.third = newNumber[p.third];
    }
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> PhraseIndex::Builder::groupSeconds() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const Added& p : phrases_) out.emplace_back(p.group, p.second);
    return out;
}

void PhraseIndex::Builder::write(BlobWriter& writer) const {
    // By group, second and third word; within those longest first, then in the order added.
    std::vector<std::uint32_t> order(phrases_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // The lengths are swapped between the two sides, which puts longer phrases first: for lengths
    // 3 and 2 it compares 2 < 3. Stability keeps equal phrases in the order added, so the first
    // added wins a look-up.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Added& pa = phrases_[a];
        const Added& pb = phrases_[b];
        const std::uint32_t la = pa.restEnd - pa.restBegin, lb = pb.restEnd - pb.restBegin;
        return std::tie(pa.group, pa.second, pa.third, lb) <
               std::tie(pb.group, pb.second, pb.third, la);
    });
    std::vector<std::uint32_t> groupBegin(groups_ + 1, 0);
    std::vector<Phrase> phrases;
    std::vector<double> values;
    phrases.reserve(order.size());
    values.reserve(order.size());
    for (std::uint32_t i : order) {
        const Added& p = phrases_[i];
        ++groupBegin[p.group + 1];
        // The flag shares restEnd with the offset, so every reader must mask it off, and offsets
        // must stay clear of that bit.
        phrases.push_back(
            {p.second, p.third, p.restBegin, p.restEnd | (p.value.directive ? directiveFlag : 0)});
        values.push_back(p.value.value);
    }
    // Turns counts into starts: groups of 2, 0 and 3 phrases go from 0, 2, 0, 3 to 0, 2, 2, 5.
    // Group g then spans groupBegin[g] up to groupBegin[g + 1].
    for (std::size_t g = 0; g < groups_; ++g) groupBegin[g + 1] += groupBegin[g];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (const Added& p : phrases_) pairs.emplace_back(p.group, p.second);
    PairFilter::write(pairs, writer);
    writer.array(groupBegin);
    writer.array(phrases);
    writer.array(values);
    writer.array(words_);
}

bool PhraseIndex::read(BlobReader& reader, bool check) {
    if (!seconds_.read(reader) || !reader.array(groupBegin_) || !reader.array(phrases_) ||
        !reader.array(values_) || !reader.array(words_))
        return false;
    if (!check) return true;
    // The last start must equal the number of phrases; together with the rising order tested next,
    // this keeps each group's range inside phrases_.
    if (groupBegin_.empty() || groupBegin_[0] != 0 || groupBegin_.back() != phrases_.size() ||
        values_.size() != phrases_.size())
        return false;
    for (std::size_t g = 1; g < groupBegin_.size(); ++g)
        if (groupBegin_[g] < groupBegin_[g - 1]) return false;
    for (const Phrase& p : phrases_) {
        const std::uint32_t end = p.restEnd & ~directiveFlag;
        if (p.restBegin >= end || end > words_.size()) return false;
    }
    return true;
}

// words[at] is not compared, as the group stands for it, but it counts in the returned length.
// Only words before `count` may take part; an empty Match means no phrase.
PhraseIndex::Match PhraseIndex::longestAt(std::uint32_t group, std::span<const std::uint32_t> words,
                                          std::size_t at, std::size_t count) const {
    if (at + 1 >= count || !seconds_.mayHold(group, words[at + 1])) return {};
    const Phrase* first = phrases_.data() + groupBegin_[group];
    const Phrase* last = phrases_.data() + groupBegin_[group + 1];
    const std::uint32_t second = words[at + 1];
    const auto bySecond =
        std::equal_range(first, last, Phrase{second, 0, 0, 0},
                         [](const Phrase& a, const Phrase& b) { return a.second < b.second; });
    if (bySecond.first == bySecond.second) return {};
    // Inlined: most look-ups search twice, for a third word and for none.
    const auto third = [&](std::uint32_t word) __attribute__((always_inline)) {
        return std::equal_range(bySecond.first, bySecond.second, Phrase{second, word, 0, 0},
                                [](const Phrase& a, const Phrase& b) { return a.third < b.third; });
    };
    const auto valueOf = [&](const Phrase* phrase) {
        return Value{values_[std::size_t(phrase - phrases_.data())],
                     (phrase->restEnd & directiveFlag) != 0};
    };
    // Every phrase of three words or more is longer than one that ends at the second word. An
    // unlisted word begins no phrase.
    if (at + 2 < count && words[at + 2] != noThird) {
        const auto [from, to] = third(words[at + 2]);
        for (const Phrase* phrase = from; phrase != to; ++phrase) {
            const std::uint32_t end = phrase->restEnd & ~directiveFlag;
            const std::size_t rest = end - phrase->restBegin;
            // Too long for the words left, but a shorter phrase further on may fit. With at 0 and
            // count 3, a rest of 3 is passed over and a rest of 2 is tried.
            if (at + rest >= count) continue;
            bool match = true;
            // Starts at 2 because the two searches have already matched the first two words of the
            // rest.
            for (std::size_t i = 2; match && i < rest; ++i)
                match = words[at + 1 + i] == words_[phrase->restBegin + i];
            // Longest come first, so the first match is the longest.
            if (match) return {rest + 1, valueOf(phrase)};
        }
    }
    // What remains is a phrase of exactly two words, stored with noThird.
    if (const auto [from, to] = third(noThird); from != to) return {2, valueOf(from)};
    return {};
}

}  // namespace tone::analysis
