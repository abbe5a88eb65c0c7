// Compiles valence lists into the block of bytes a ValenceTable views: every word numbered
// once, each word's role, the listed beginnings and the phrases.

#include "ValenceTable.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tone::analysis {
namespace {

using Role = ValenceTable::Role;

// The words an entry spells, lower-cased and normalised, one after another in `words` and
// ending where `ends` says; kept per thread between entries.
struct EntryWords {
    std::string words;
    std::vector<std::uint32_t> ends;

    std::size_t size() const { return ends.size(); }
    std::string_view operator[](std::size_t i) const {
        // Words lie back to back, so a word starts where the one before it ends: with `ends` {2,
        // 5}, word 1 is the 3 bytes from offset 2. `i` must be below `size()`.
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(words).substr(begin, ends[i] - begin);
    }
};

// The result is one buffer per thread that the next call overwrites. Views taken from it,
// including what `singleWord` returns, must be used or interned before another entry is split.
const EntryWords& wordsOf(std::string_view entry) {
    thread_local EntryWords split;
    splitWords(entry, split.words, split.ends);
    return split;
}

// The one word an entry spells; none for phrases and blanks.
std::optional<std::string_view> singleWord(std::string_view entry) {
    const EntryWords& words = wordsOf(entry);
    if (words.size() != 1) return std::nullopt;
    return words[0];
}

}  // namespace

// Word numbers and role places differ, because words inside phrases are interned without a role;
// `roleOfWord_` maps one to the other and grows on demand. The returned reference lasts only until
// another role is made, since `roles_` may then move.
ValenceTable::Role& ValenceTable::Builder::roleFor(std::string_view word) {
    const std::uint32_t id = vocabulary_.intern(word);
    if (id >= roleOfWord_.size()) roleOfWord_.resize(id + 1, Vocabulary::none);
    if (roleOfWord_[id] == Vocabulary::none) {
        roleOfWord_[id] = std::uint32_t(roles_.size());
        roles_.emplace_back();
    }
    return roles_[roleOfWord_[id]];
}

void ValenceTable::Builder::add(const ValenceList& list, Addressing addressing) {
    const auto give = [&](const std::string& entry, Role::Kind kind, double value) {
        if (auto word = singleWord(entry)) {
            Role& role = roleFor(*word);
            // The first kind given to a word stays, so the order of the calls below is a
            // precedence: a word listed both in `words` and in `negators` remains a valence.
            if (role.kind == Role::none || role.fromStem)
                role.kind = kind, role.value = value, role.fromStem = false;
        }
    };
    for (const auto& [entry, value] : list.words) give(entry, Role::valence, value);
    for (const auto& [entry, value] : list.stems)
        if (auto word = singleWord(entry)) {
            // The trie holds the place in `stemRoles_`, so the insert has to come before the push.
            // The initialiser is positional and depends on the order of the first six members of
            // `Role`.
            stems_.insert(*word, std::uint32_t(stemRoles_.size()));
            stemRoles_.push_back({Role::valence, false, true, -1, value, 0});
        }
    for (const auto& entry : list.negators) give(entry, Role::negator, 0);
    for (const auto& [entry, value] : list.intensifiers) give(entry, Role::intensifier, value);
    for (const auto& entry : list.contrasts) give(entry, Role::contrast, 0);
    for (const auto& [entry, value] : list.curt)
        if (auto word = singleWord(entry)) {
            // Curtness is kept apart from `kind`, so a word can have both an ordinary value and a
            // `curtValue`. The first curt value wins.
            Role& role = roleFor(*word);
            if (!role.curt) role.curt = true, role.curtValue = value;
        }
    // Flags add up over lists and leave `kind` alone. A word that is only flagged still has kind
    // `none`, which lets `resolveStems` give it a stem's valence later.
    for (const auto& entry : list.pressure)
        if (auto word = singleWord(entry)) roleFor(*word).pressure = true;
    for (const auto& entry : list.pointers)
        if (auto word = singleWord(entry)) roleFor(*word).pointer = true;
    for (const auto& entry : list.conditionals)
        if (auto word = singleWord(entry)) roleFor(*word).conditional = true;
    const auto flag = [&](const std::vector<std::string>& entries, bool Role::*field) {
        for (const auto& entry : entries)
            if (auto word = singleWord(entry)) roleFor(*word).*field = true;
    };
    flag(list.interrogatives, &Role::interrogative);
    flag(list.rhetorical, &Role::rhetorical);
    flag(list.probing, &Role::probing);
    flag(list.orders, &Role::order);
    flag(list.softeners, &Role::softener);
    flag(list.authorities, &Role::authority);
    flag(list.things, &Role::thing);
    if (addressing == Addressing::known) {
        flag(list.reader, &Role::reader);
        flag(list.speaker, &Role::speaker);
    }
    // A one-word entry flags its word; a phrase is matched word by word where it may begin.
    const auto flagOrKeep = [&](const std::vector<std::string>& entries, bool Role::*field,
                                std::vector<std::uint32_t>& phraseWords,
                                std::vector<std::uint32_t>& phraseEnds) {
        for (const auto& entry : entries) {
            const EntryWords& words = wordsOf(entry);
            if (words.size() == 1) roleFor(words[0]).*field = true;
            if (words.size() < 2) continue;
            // These words are interned but get no role, so `write` numbers them after the words
            // that have one.
            for (std::size_t i = 0; i < words.size(); ++i)
                phraseWords.push_back(vocabulary_.intern(words[i]));
            // Ends are running totals over all phrases: one of two words followed by one of three
            // gives ends 2 and 5.
            phraseEnds.push_back(std::uint32_t(phraseWords.size()));
        }
    };
    flagOrKeep(list.deadlines, &Role::deadline, deadlineWords_, deadlineEnds_);
    flagOrKeep(list.repeats, &Role::repeat, repeatWords_, repeatEnds_);
    std::vector<std::uint32_t> rest;
    const auto addPhrase = [&](const std::string& entry, double value, bool directive) {
        const EntryWords& words = wordsOf(entry);
        // A word that already has a kind keeps its value here but still becomes directive. A
        // one-word entry that is not a directive adds nothing.
        if (words.size() == 1 && directive) {
            Role& role = roleFor(words[0]);
            if (role.kind == Role::none || role.fromStem)
                role.kind = Role::valence, role.value = value, role.fromStem = false;
            role.directive = true;
        }
        if (words.size() < 2) return;
        rest.clear();
        for (std::size_t i = 1; i < words.size(); ++i) rest.push_back(vocabulary_.intern(words[i]));
        Role& role = roleFor(words[0]);
        // A first word gets its group with its first phrase and shares it among all later ones.
        // Only the remaining words are stored, as the group already implies the first.
        if (role.phrases < 0) role.phrases = std::int32_t(phrases_.newGroup());
        phrases_.add(std::uint32_t(role.phrases), rest, {value, directive});
    };
    for (const auto& [entry, value] : list.phrases) addPhrase(entry, value, false);
    for (const auto& [entry, value] : list.directives) addPhrase(entry, value, true);
}

void ValenceTable::Builder::resolveStems() {
    // Whether a word's valence comes from a stem depends only on the stems of every list, so
    // it is settled once, when the last list is in: a list's own words override a valence
    // from a stem and an absent one alike.
    for (std::uint32_t id = 0; id < roleOfWord_.size(); ++id) {
        // Words without a role are left out. One that has a role needs the stem's valence copied
        // into it, because its own entry is used in place of a stem's when scoring.
        if (roleOfWord_[id] == Vocabulary::none) continue;
        Role& role = roles_[roleOfWord_[id]];
        if (role.kind != Role::none && !role.fromStem) continue;
        const TokenList alone = tokenize(vocabulary_.word(id));
        const Role* stem = nullptr;
        if (alone.size() == 1)
            stems_.eachPrefix(alone.word(0),
                              [&](std::size_t length, std::span<const std::uint32_t> ids) {
                                  // Each match on a boundary replaces the one before, so the last
                                  // one reported decides.
                                  if (alone.boundaryAt(0, length)) stem = &stemRoles_[ids.front()];
                              });
        role.kind = stem ? Role::valence : Role::none;
        role.value = stem ? stem->value : 0;
        role.fromStem = stem != nullptr;
    }
}

// Numbers change midway, so the order of steps matters: stems are settled first, then words are
// renumbered, and whatever holds or hashes word numbers follows. The builder ends up empty.
void ValenceTable::Builder::write(BlobWriter& writer) {
    resolveStems();
    // Words with a role first, in the order of their roles, so that a word's number is its
    // role's place; then the words that only stand in phrases.
    std::vector<std::uint32_t> order(roles_.size()), newNumber(vocabulary_.size());
    std::vector<bool> hasRole(vocabulary_.size(), false);
    for (std::uint32_t w = 0; w < roleOfWord_.size(); ++w)
        if (roleOfWord_[w] != Vocabulary::none) {
            order[roleOfWord_[w]] = w;
            hasRole[w] = true;
        }
    // This runs over the whole vocabulary because `roleOfWord_` can be shorter when the last words
    // interned have no role.
    for (std::uint32_t w = 0; w < vocabulary_.size(); ++w)
        if (!hasRole[w]) order.push_back(w);
    // `order` maps new to old and `newNumber` is its inverse. If, of four words, word 1 has role 0
    // and word 3 has role 1, `order` is {1, 3, 0, 2} and `newNumber` is {2, 0, 3, 1}.
    for (std::uint32_t i = 0; i < order.size(); ++i) newNumber[order[i]] = i;
    vocabulary_ = vocabulary_.reordered(order);
    phrases_.renumber(newNumber);
    for (auto* words : {&deadlineWords_, &repeatWords_})
        for (std::uint32_t& word : *words) word = newNumber[word];
    // Each group belongs to one role, so this inverse of `Role::phrases` is unambiguous.
    std::vector<std::uint32_t> groupRole(phrases_.groupCount(), 0);
    for (std::uint32_t r = 0; r < roles_.size(); ++r)
        if (roles_[r].phrases >= 0) groupRole[std::size_t(roles_[r].phrases)] = r;
    // The hash takes final numbers, so this must follow `renumber`. Second word 1 sets bit 39, for
    // example. Different words may share a bit, so a set bit only means that a phrase might
    // continue.
    for (const auto& [group, second] : phrases_.groupSeconds())
        roles_[groupRole[group]].seconds |= std::uint64_t(1) << secondWordBit(second);
    // The sequence of these writes is the layout of the block; a reader must take the parts in the
    // same order.
    vocabulary_.write(writer);
    writer.array(roles_);
    writer.array(stemRoles_);
    FrozenPrefixTrie::write(stems_, writer);
    phrases_.write(writer);
    writer.array(deadlineWords_);
    writer.array(deadlineEnds_);
    writer.array(repeatWords_);
    writer.array(repeatEnds_);
    writer.number(vocabulary_.find("0"));
    *this = Builder();
}

std::shared_ptr<const ValenceTable> ValenceTable::Builder::build() {
    BlobWriter writer;
    write(writer);
    auto [keeper, bytes] = ownedBlob(writer);
    // The bounds check is skipped because `write` has just produced these bytes in this process.
    return read(bytes, std::move(keeper), false);
}

}  // namespace tone::analysis
