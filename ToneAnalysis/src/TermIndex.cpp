/*
 * Compiles word and phrase entries into flat arrays of bytes and searches tokenised text for the
 * first entry of each kind that occurs in it. The builder interns the words and hangs the entries
 * on a tree of their leading words; writing renumbers words, nodes and entries so that reading
 * only has to view the arrays. A search walks the tree for whole words and a byte trie for stems
 * of one word, and compares words masked with asterisks only when no plain profanity was found.
 * Two numbers name an entry throughout: its order of collection decides which entry wins, its slot
 * (entries grouped by node) finds its data.
 */
#include "TermIndex.h"

#include <algorithm>
#include <limits>

namespace tone::analysis {
namespace {

using Kind = ToneSignal::Kind;

constexpr char mask = '*';
// Shares a byte with the kind, which keeps the lower seven bits: a stem of kind 2 is stored as
// 0x82.
constexpr std::uint8_t stemFlag = 0x80;
// Entries are keyed by up to this many of their first words.
constexpr std::size_t treeDepth = 4;

// `U8_NEXT` moves `i` past what it read, so the loop has no step of its own. Ill-formed bytes give
// a negative `c` and become U+FFFD, so they still take up a letter's place when words are compared
// letter by letter.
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
    // Only a stem lets the masked word be longer, and its letters past the entry are not looked
    // at. For the entry "darn", "d*rn" fits; "d*rned" fits only if it is a stem; "darn*" never
    // does, since its asterisk hides no letter of the entry.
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

// The tree's edges while it is built: (parent node, word number) to child node.
class EdgeMap {
public:
    // The reference holds only until the next call, which may grow the table. A new edge must be
    // given its node number before then, because a slot whose value is 0 counts as empty.
    std::uint32_t& at(std::uint32_t parent, std::uint32_t word) {
        // Growing first keeps at least half of the slots empty, so the probing below ends, and
        // makes sure there is a table before `place` takes its size.
        if ((count_ + 1) * 2 > keys_.size()) grow();
        // The parent fills the high half and the word the low half, so no two pairs share a key:
        // (3, 5) becomes 0x0000000300000005.
        const std::uint64_t key = std::uint64_t(parent) << 32 | word;
        std::size_t slot = place(key);
        while (values_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & (keys_.size() - 1);
        if (values_[slot] == 0) {
            keys_[slot] = key;
            ++count_;
        }
        return values_[slot];  // 0 for a new edge; the caller sets it
    }

private:
    // The mask works as a remainder only because the table's size is a power of two: 1024 at
    // first, then doubled.
    std::size_t place(std::uint64_t key) const {
        return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (keys_.size() - 1);
    }
    void grow() {
        std::vector<std::uint64_t> keys(std::max<std::size_t>(keys_.size() * 2, 1024));
        std::vector<std::uint32_t> values(keys.size(), 0);
        std::swap(keys, keys_);
        std::swap(values, values_);
        // After the swaps `keys` and `values` are the old table. A key's place depends on the
        // table's size, so each one is placed anew; the keys are distinct, so the first empty slot
        // will do.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (values[i] == 0) continue;
            std::size_t slot = place(keys[i]);
            while (values_[slot] != 0) slot = (slot + 1) & (keys_.size() - 1);
            keys_[slot] = keys[i];
            values_[slot] = values[i];
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> values_;  // node numbers; 0: an empty slot
    std::size_t count_ = 0;
};

}  // namespace

// What has been collected so far. Entries, nodes and words refer to each other by their places in
// these vectors, and `write` turns all of those numbers into their final ones.
struct TermIndex::Builder::State {
    VocabularyBuilder vocabulary;
    std::vector<Kind> kindOrder;
    Kind kind = Kind::profanity;
    struct Node {
        std::uint32_t parent, word, depth;
    };
    // Node 0 is the root. It is nobody's child, which is what lets 0 mean "no such child" in the
    // edge map and in the finished index.
    std::vector<Node> nodes{{0, 0, 0}};
    EdgeMap edges;
    // An entry's words are the path to `node`, followed by `rest[restBegin..restEnd)`.
    struct Entry {
        std::uint32_t node, restBegin, restEnd;
        std::uint8_t kindAndStem;
    };
    std::vector<Entry> entries;
    std::vector<std::uint32_t> rest;
    std::vector<std::uint32_t> maskable;  // entries, by place in collection order
    // The orders of the entries whose spelling is kept apart. They are appended as entries are
    // added and so ascend, which the binary search in `TermIndex::written` needs.
    std::vector<std::uint32_t> writtenOrder, writtenBegin;
    std::string writtenBytes;
    // Scratch, kept between entries.
    std::string words;
    std::vector<std::uint32_t> ends, ids;

    // The node the first `depth` words of `ids` lead to, made where missing.
    std::uint32_t path(std::size_t depth) {
        // With `ids` {7, 9} and a depth of 2, this finds or makes a node for 7 under the root,
        // then one for 9 under that. A depth of 0 gives the root itself.
        std::uint32_t node = 0;
        for (std::size_t d = 0; d < depth; ++d) {
            std::uint32_t& child = edges.at(node, ids[d]);
            if (child == 0) {
                child = std::uint32_t(nodes.size());
                nodes.push_back({node, ids[d], std::uint32_t(d + 1)});
            }
            node = child;
        }
        return node;
    }
};

TermIndex::Builder::Builder() : state_(std::make_unique<State>()) {}
TermIndex::Builder::~Builder() = default;

// Sets the kind of the entries added from here on. A kind keeps the place of its first mention,
// and `firstMatches` reports its matches in that order.
void TermIndex::Builder::category(Kind kind) {
    State& s = *state_;
    s.kind = kind;
    if (std::find(s.kindOrder.begin(), s.kindOrder.end(), kind) == s.kindOrder.end())
        s.kindOrder.push_back(kind);
}

void TermIndex::Builder::add(const TermSet& set, Kind kind) {
    category(kind);
    // Whole words go in before stems, so within one set a whole word has the lower order and wins
    // over a stem that matches the same text.
    for (const auto& word : set.words) add(word, false);
    for (const auto& stem : set.stems) add(stem, true);
}

void TermIndex::Builder::add(std::string_view written, bool stem) {
    State& s = *state_;
    // `words` receives the words run together and `ends` the end of each, so a word reaches from
    // the previous end to its own.
    splitWords(written, s.words, s.ends);
    if (s.ends.empty()) return;  // no letter or digit: never matches
    s.ids.clear();
    // Whether the entry is written as its words joined by single spaces.
    bool plain = written.size() == s.words.size() + s.ends.size() - 1;
    // `at` walks through `written` beside the words. Two words of three bytes each are plain only
    // in 3 + 3 + 1 = 7 bytes; since that total was tested first, the reads of `written` below stay
    // inside it.
    std::size_t begin = 0, at = 0;
    for (std::uint32_t end : s.ends) {
        const std::string_view word = std::string_view(s.words).substr(begin, end - begin);
        s.ids.push_back(s.vocabulary.intern(word));
        if (plain && begin > 0) plain = written[at++] == ' ';
        plain = plain && written.substr(at, word.size()) == word;
        at += word.size();
        begin = end;
    }
    const auto order = std::uint32_t(s.entries.size());
    const std::size_t count = s.ids.size();
    // Only profanities of one word are ever compared with masked words.
    if (s.kind == Kind::profanity && count == 1) s.maskable.push_back(order);
    State::Entry entry{};
    entry.kindAndStem = std::uint8_t(std::uint8_t(s.kind) | (stem ? stemFlag : 0));
    // A stem's last word is a beginning, so the tree keys its words before that; a stem of one
    // word is found through the byte trie instead.
    const std::size_t depth = std::min(stem ? count - 1 : count, treeDepth);
    // A whole entry of six words puts four in the tree and two in `rest`; a stem of three words
    // puts two in the tree and its last in `rest`. Only a stem of one word has depth 0 and hangs
    // on the root.
    entry.node = s.path(depth);
    entry.restBegin = std::uint32_t(s.rest.size());
    s.rest.insert(s.rest.end(), s.ids.begin() + std::ptrdiff_t(depth), s.ids.end());
    entry.restEnd = std::uint32_t(s.rest.size());
    s.entries.push_back(entry);
    // A plain entry can be rebuilt by joining its words with spaces; any other spelling has to be
    // kept byte for byte.
    if (!plain) {
        s.writtenOrder.push_back(order);
        s.writtenBegin.push_back(std::uint32_t(s.writtenBytes.size()));
        s.writtenBytes.append(written);
    }
}

// Writes the arrays in the order in which `TermIndex::read` takes them, so the two must change
// together. The collected entries are used up: the builder is empty afterwards.
void TermIndex::Builder::write(BlobWriter& writer, std::string_view language) {
    State& s = *state_;
    writer.text(language);
    std::vector<std::uint8_t> kinds;
    for (Kind kind : s.kindOrder) kinds.push_back(std::uint8_t(kind));
    writer.array(kinds);

    // Words that begin an entry first, so that such a word's number tells its node of the first
    // level without a table.
    std::vector<std::uint32_t> order, newNumber(s.vocabulary.size());
    std::vector<bool> begins(s.vocabulary.size(), false);
    for (const auto& node : s.nodes)
        if (node.depth == 1) begins[node.word] = true;
    // Two passes, each keeping the words' former order. If words 1 and 3 of four begin entries,
    // `order` is {1, 3, 0, 2} and `newNumber` is {2, 0, 3, 1}.
    for (bool first : {true, false})
        for (std::uint32_t w = 0; w < begins.size(); ++w)
            if (begins[w] == first) {
                newNumber[w] = std::uint32_t(order.size());
                order.push_back(w);
            }
    s.vocabulary = s.vocabulary.reordered(order);
    // Nodes and rests must follow the vocabulary to its new numbers before the sort by word below
    // and before any of them is written.
    for (auto& node : s.nodes)
        if (node.depth > 0) node.word = newNumber[node.word];
    for (auto& word : s.rest) word = newNumber[word];
    s.vocabulary.write(writer);
    // The number of words that begin entries, which is also the number of nodes on the first
    // level.
    writer.number(std::uint64_t(std::count(begins.begin(), begins.end(), true)));

    // The tree breadth first: each level sorted by parent, then word, so that every node's
    // children are contiguous and in word order.
    const std::size_t nodes = s.nodes.size();
    // Goes level by level because the sort needs the parents' new numbers. The root keeps 0 and
    // the first level, sorted by word, starts at 1, so the node of first word w is w + 1.
    std::vector<std::uint32_t> renumbered(nodes, 0);
    std::uint32_t next = 1;
    for (std::uint32_t depth = 1; depth <= treeDepth; ++depth) {
        std::vector<std::uint32_t> level;
        for (std::uint32_t n = 1; n < nodes; ++n)
            if (s.nodes[n].depth == depth) level.push_back(n);
        std::sort(level.begin(), level.end(), [&](std::uint32_t a, std::uint32_t b) {
            const auto pa = renumbered[s.nodes[a].parent], pb = renumbered[s.nodes[b].parent];
            return pa != pb ? pa < pb : s.nodes[a].word < s.nodes[b].word;
        });
        for (std::uint32_t n : level) renumbered[n] = next++;
    }
    {
        std::vector<std::uint32_t> nodeWord(nodes, 0), nodeParent(nodes, 0), children(nodes, 0);
        std::vector<std::uint32_t> childBegin(nodes + 1, 0);
        for (std::uint32_t n = 1; n < nodes; ++n) {
            const std::uint32_t at = renumbered[n];
            nodeWord[at] = s.nodes[n].word;
            nodeParent[at] = renumbered[s.nodes[n].parent];
            ++children[nodeParent[at]];
        }
        // Node 0 is no child, so the children start at 1. A root with two children, the first of
        // which has one child, gives {1, 3, 4, 4, 4}.
        childBegin[0] = 1;
        for (std::size_t n = 0; n < nodes; ++n) childBegin[n + 1] = childBegin[n] + children[n];
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        for (std::uint32_t n = 1; n < nodes; ++n) pairs.emplace_back(nodeParent[n], nodeWord[n]);
        writer.array(nodeWord);
        writer.array(nodeParent);
        writer.array(childBegin);
        PairFilter::write(pairs, writer);
    }

    // Entries grouped by node, in collection order within each.
    const std::size_t entries = s.entries.size();
    // Each count is stored one place to the right, so the running sum turns counts into
    // beginnings: nodes with 1, 0 and 2 entries give {0, 1, 1, 3}.
    std::vector<std::uint32_t> entryBegin(nodes + 1, 0);
    for (const auto& e : s.entries) ++entryBegin[renumbered[e.node] + 1];
    for (std::size_t n = 0; n < nodes; ++n) entryBegin[n + 1] += entryBegin[n];
    std::vector<std::uint32_t> slotOf(entries);
    {
        // The next free slot of each node. Taking the entries in ascending order keeps them in
        // collection order within a node.
        std::vector<std::uint32_t> cursor(entryBegin.begin(), entryBegin.end() - 1);
        for (std::uint32_t o = 0; o < entries; ++o)
            slotOf[o] = cursor[renumbered[s.entries[o].node]]++;
    }
    writer.array(entryBegin);
    {
        std::vector<std::uint32_t> order(entries), restBegin(entries + 1, 0);
        std::vector<std::uint8_t> kindAndStem(entries);
        for (std::uint32_t o = 0; o < entries; ++o) {
            const auto& e = s.entries[o];
            order[slotOf[o]] = o;
            kindAndStem[slotOf[o]] = e.kindAndStem;
            restBegin[slotOf[o] + 1] = e.restEnd - e.restBegin;
        }
        // Lengths become beginnings here, which the copying below relies on.
        for (std::size_t slot = 0; slot < entries; ++slot) restBegin[slot + 1] += restBegin[slot];
        std::vector<std::uint32_t> rest(s.rest.size());
        PrefixTrie stems;
        for (std::uint32_t o = 0; o < entries; ++o) {
            const auto& e = s.entries[o];
            std::copy(s.rest.begin() + e.restBegin, s.rest.begin() + e.restEnd,
                      rest.begin() + restBegin[slotOf[o]]);
            // Only stems of one word hang on the root, so the single word of their rest is the
            // whole key. The trie carries slots, not orders.
            if (e.node == 0) stems.insert(s.vocabulary.word(s.rest[e.restBegin]), slotOf[o]);
        }
        writer.array(order);
        writer.array(kindAndStem);
        writer.array(restBegin);
        writer.array(rest);
        FrozenPrefixTrie::write(stems, writer);
    }

    std::vector<Maskable> maskable;
    std::u32string letters;
    for (std::uint32_t o : s.maskable) {
        const auto& e = s.entries[o];
        // A whole word is found at its node on the first level, a stem in its rest.
        const std::uint32_t word = e.node == 0 ? s.rest[e.restBegin] : s.nodes[e.node].word;
        // Counted in code points, not bytes, because masked words are compared by letter.
        const auto begin = std::uint32_t(letters.size());
        letters += codePoints(s.vocabulary.word(word));
        maskable.push_back({begin, std::uint32_t(letters.size()), slotOf[o]});
    }
    writer.array(maskable);
    writer.array(std::span<const char32_t>(letters.data(), letters.size()));

    std::vector<std::uint32_t> writtenBegin = s.writtenBegin;
    // The closing end lets the last spelling be measured like the others.
    writtenBegin.push_back(std::uint32_t(s.writtenBytes.size()));
    writer.array(s.writtenOrder);
    writer.array(writtenBegin);
    writer.text(s.writtenBytes);
    state_ = std::make_unique<State>();
}

// The bytes come straight from `write`, so they are read without the consistency check. Writing
// empties the builder, so a second call would build an index without entries.
std::shared_ptr<const TermIndex> TermIndex::Builder::build(std::string_view language) {
    BlobWriter writer;
    write(writer, language);
    auto [keeper, bytes] = ownedBlob(writer);
    return read(bytes, std::move(keeper), false);
}

// Null when the bytes cannot be read. The index only views them, so it takes over the keeper;
// `check` also marks the index as one read from a file.
std::shared_ptr<const TermIndex> TermIndex::read(std::span<const std::byte> bytes,
                                                 BlobKeeper keeper, bool check) {
    auto index = std::make_shared<TermIndex>();
    BlobReader reader(bytes);
    if (!index->read(reader, check)) return nullptr;
    index->keeper_ = std::move(keeper);
    index->fromFile_ = check;
    return index;
}

bool TermIndex::read(BlobReader& reader, bool check) {
    std::string_view language;
    std::span<const std::uint8_t> kinds;
    if (!reader.text(language) || !reader.array(kinds)) return false;
    language_ = std::string(language);
    // Tested even without `check`: these kinds later pick places in the array of best matches.
    for (std::uint8_t kind : kinds) {
        if (kind >= allToneSignalKinds.size()) return false;
        kindOrder_.push_back(Kind(kind));
    }
    std::uint64_t firstLevel = 0;
    if (!vocabulary_.read(reader, check) || !reader.number(firstLevel) ||
        !reader.array(nodeWord_) || !reader.array(nodeParent_) || !reader.array(childBegin_) ||
        !children_.read(reader) || !reader.array(entryBegin_) || !reader.array(order_) ||
        !reader.array(kindAndStem_) || !reader.array(restBegin_) || !reader.array(rest_) ||
        !stems_.read(reader, check, std::uint32_t(order_.size())) || !reader.array(maskable_) ||
        !reader.array(maskableLetters_) || !reader.array(writtenOrder_) ||
        !reader.array(writtenBegin_) || !reader.array(writtenBytes_))
        return false;
    // Compared while still 64 bits wide, before narrowing could drop the high bits.
    if (firstLevel >= nodeWord_.size() + 1 || firstLevel > vocabulary_.size()) return false;
    firstLevel_ = std::uint32_t(firstLevel);
    return !check || consistent();
}

// Whether every number points where it may: a damaged file must not make a search read out of
// bounds or walk in circles.
bool TermIndex::consistent() const {
    // For arrays of beginnings and ends, where a value may equal the limit; `below` is for
    // indexes, which may not.
    const auto nondecreasing = [](std::span<const std::uint32_t> values, std::size_t limit) {
        for (std::size_t i = 0; i < values.size(); ++i)
            if ((i > 0 && values[i] < values[i - 1]) || values[i] > limit) return false;
        return true;
    };
    const auto below = [](std::span<const std::uint32_t> values, std::size_t limit) {
        for (std::uint32_t value : values)
            if (value >= limit) return false;
        return true;
    };
    const std::size_t nodes = nodeWord_.size(), entries = order_.size(), words = vocabulary_.size();
    // Sizes come first, because the loops further down index by them.
    if (nodes == 0 || firstLevel_ >= nodes || nodeParent_.size() != nodes ||
        childBegin_.size() != nodes + 1 || entryBegin_.size() != nodes + 1 ||
        kindAndStem_.size() != entries || restBegin_.size() != entries + 1 ||
        entryBegin_.front() != 0 || entryBegin_.back() != entries || restBegin_.front() != 0 ||
        restBegin_.back() != rest_.size() || writtenBegin_.size() != writtenOrder_.size() + 1)
        return false;
    // A search goes from first word w to node w + 1 without looking anything up, so that rule is
    // checked here.
    for (std::uint32_t word = 0; word < firstLevel_; ++word)
        if (nodeWord_[word + 1] != word || nodeParent_[word + 1] != 0) return false;
    // The root's word is skipped: it is only a filler 0, which would be out of range in an empty
    // vocabulary.
    if (!below(nodeWord_.subspan(1), words) || !below(rest_, words) ||
        !nondecreasing(childBegin_, nodes) || !nondecreasing(entryBegin_, entries) ||
        !nondecreasing(restBegin_, rest_.size()) ||
        !nondecreasing(writtenBegin_, writtenBytes_.size()))
        return false;
    for (std::size_t n = 1; n < nodes; ++n)
        if (nodeParent_[n] >= n) return false;  // parents come first: every walk up ends
    for (std::uint8_t kindAndStem : kindAndStem_)
        if ((kindAndStem & ~stemFlag) >= allToneSignalKinds.size()) return false;
    for (const Maskable& m : maskable_)
        if (m.begin > m.end || m.end > maskableLetters_.size() || m.slot >= entries) return false;
    return true;
}

// Gives 0 when there is no such child. The filter can only rule a pair out; the binary search,
// which needs siblings in word order, decides.
inline std::uint32_t TermIndex::childOf(std::uint32_t node, std::uint32_t word) const {
    if (word == Vocabulary::none || !children_.mayHold(node, word)) return 0;
    const auto first = nodeWord_.begin() + childBegin_[node];
    const auto last = nodeWord_.begin() + childBegin_[node + 1];
    const auto it = std::lower_bound(first, last, word);
    return it != last && *it == word ? std::uint32_t(it - nodeWord_.begin()) : 0;
}

inline bool TermIndex::matchesAt(std::uint32_t slot, const TokenList& text,
                                 const std::vector<std::uint32_t>& ids, std::size_t at,
                                 std::size_t known) const {
    // `known` words were already matched by the tree. For a stem of three words at word 5, `known`
    // is 2, `count` is 3, and word 7 has to begin with the stem.
    const std::uint32_t begin = restBegin_[slot], end = restBegin_[slot + 1];
    if (begin == end) return true;  // a whole entry of words that the tree matched
    const std::size_t count = known + (end - begin);
    if (at + count > text.size()) return false;
    for (std::uint32_t k = begin; k + 1 < end; ++k)
        if (ids[at + known + (k - begin)] != rest_[k]) return false;
    const std::size_t last = at + count - 1;
    // A whole entry compares numbers to the end. A stem compares bytes, since the longer word in
    // the text need not be in the vocabulary, and its beginning must also stop at a boundary.
    if (!(kindAndStem_[slot] & stemFlag)) return ids[last] == rest_[end - 1];
    const std::string_view want = vocabulary_.word(rest_[end - 1]);
    return text.word(last).starts_with(want) && text.boundaryAt(last, want.size());
}

// Lowers `best` to the earliest collected match of each kind whose bit is set in `kinds`. Better
// matches already in `best` stay, so a caller starts with a fresh one.
void TermIndex::firstWordMatches(const TokenList& text, std::uint32_t kinds, Best& best) const {
    // Kept between calls to save allocations, and one per thread so that searches running at once
    // do not share it.
    thread_local std::vector<std::uint32_t> ids;
    vocabulary_.lookUp(text, text.size(), ids);
    const std::size_t words = text.size();
    const auto consider = [&](std::uint32_t slot, std::size_t at, std::size_t known) {
        const unsigned kind = kindAndStem_[slot] & ~stemFlag;
        if (!((kinds >> kind) & 1u)) return;
        Found& found = best[kind];
        // An entry collected no earlier than the best so far cannot win, so it is dropped before
        // its words are compared.
        if (order_[slot] >= found.order) return;
        // `known` is 0 only for slots from the byte trie, which has already matched their one
        // word.
        if (known > 0 && !matchesAt(slot, text, ids, at, known)) return;
        found = {order_[slot], slot};
    };
    const auto visit = [&](std::uint32_t node, std::size_t at, std::size_t known) {
        for (std::uint32_t slot = entryBegin_[node]; slot < entryBegin_[node + 1]; ++slot)
            consider(slot, at, known);
    };
    for (std::size_t at = 0; at < words; ++at) {
        if (ids[at] < firstLevel_) {
            std::uint32_t node = ids[at] + 1;  // words that begin entries come first
            // Every node on the way is visited, because shorter entries end at the upper ones. The
            // break comes before `ids` would be read past the text's end.
            for (std::size_t depth = 1; node != 0; ++depth) {
                visit(node, at, depth);
                if (depth == treeDepth || at + depth >= words) break;
                node = childOf(node, ids[at + depth]);
            }
        }
        stems_.eachPrefix(text.word(at),
                          [&](std::size_t length, std::span<const std::uint32_t> slots) {
                              if (text.boundaryAt(at, length))
                                  for (std::uint32_t slot : slots) consider(slot, at, 0);
                          });
    }
}

std::optional<TermIndex::Found> TermIndex::firstMaskedProfanity(const TokenList& text) const {
    const std::string_view scanned = text.text;
    if (maskable_.empty() || scanned.find(mask) == std::string_view::npos) return std::nullopt;
    std::optional<Found> found;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A masked word begins with letters and holds asterisks, with letters between or
        // after them: "f***", "sh*t", "f**king".
        std::size_t end = text.spans[at].begin + text.spans[at].size;
        if (end >= scanned.size() || scanned[end] != mask) continue;
        std::u32string masked = codePoints(text.word(at));
        // In "d**n it" the word "d" is followed by two asterisks and then by "n", which begins
        // where they end, so `masked` becomes "d**n"; the space ends the loop.
        while (end < scanned.size() && scanned[end] == mask) {
            for (; end < scanned.size() && scanned[end] == mask; ++end) masked.push_back(mask);
            if (at + 1 < text.size() && text.spans[at + 1].begin == end) {
                // Moves the outer loop on as well, so the later parts of a masked word are not
                // tried as the start of another.
                ++at;
                masked += codePoints(text.word(at));
                end = text.spans[at].begin + text.spans[at].size;
            }
        }
        // One asterisk at the end is a search pattern ("log*", "dam*"), not a mask.
        if (masked.size() >= 2 && masked.back() == char32_t(mask) &&
            masked[masked.size() - 2] != char32_t(mask))
            continue;
        for (const Maskable& entry : maskable_) {
            const std::uint32_t order = order_[entry.slot];
            if (found && order >= found->order) continue;
            const std::u32string_view letters(maskableLetters_.data() + entry.begin,
                                              entry.end - entry.begin);
            if (spells(masked, letters, kindAndStem_[entry.slot] & stemFlag))
                found = Found{order, entry.slot};
        }
    }
    return found;
}

std::uint32_t TermIndex::nodeOf(std::uint32_t slot) const {
    // Finds the first beginning past the slot and steps back one. With beginnings {0, 1, 1, 3},
    // slot 1 belongs to node 2: node 1 has no entries and is passed over.
    const auto it = std::upper_bound(entryBegin_.begin(), entryBegin_.end(), slot);
    return std::uint32_t(it - entryBegin_.begin()) - 1;
}

std::string TermIndex::written(std::uint32_t slot) const {
    const std::uint32_t order = order_[slot];
    // A spelling kept apart is looked up by order, not by slot.
    const auto it = std::lower_bound(writtenOrder_.begin(), writtenOrder_.end(), order);
    if (it != writtenOrder_.end() && *it == order) {
        const auto i = std::size_t(it - writtenOrder_.begin());
        return std::string(writtenBytes_.data() + writtenBegin_[i],
                           writtenBegin_[i + 1] - writtenBegin_[i]);
    }
    // The words of its node's path (at most the tree's depth), then the rest, joined by spaces.
    std::array<std::uint32_t, treeDepth> path;
    // The walk goes from the node up to the root, so the path is collected last word first and
    // appended in reverse.
    std::size_t depth = 0;
    for (std::uint32_t node = nodeOf(slot); node != 0 && depth < treeDepth;
         node = nodeParent_[node])
        path[depth++] = nodeWord_[node];
    std::string out;
    const auto append = [&](std::uint32_t word) {
        if (!out.empty()) out += ' ';
        out += vocabulary_.word(word);
    };
    while (depth > 0) append(path[--depth]);
    for (std::uint32_t k = restBegin_[slot]; k < restBegin_[slot + 1]; ++k) append(rest_[k]);
    return out;
}

std::vector<TermMatch> TermIndex::firstMatches(const TokenList& text) const {
    Best best{};
    firstWordMatches(text, ~0u, best);
    Found& profanity = best[std::size_t(Kind::profanity)];
    // A masked word counts only if no plain profanity was found, even when its entry was collected
    // earlier. `profanity` is a reference, so the result lands in `best`.
    if (profanity.order == Found::none)
        if (const auto masked = firstMaskedProfanity(text)) profanity = *masked;
    std::vector<TermMatch> out;
    out.reserve(kindOrder_.size());
    for (Kind kind : kindOrder_)
        if (best[std::size_t(kind)].order != Found::none)
            out.push_back({kind, written(best[std::size_t(kind)].slot)});
    return out;
}

FallbackIndex::FallbackIndex(std::vector<std::shared_ptr<const TermIndex>> languages)
    : languages_(std::move(languages)) {}

std::vector<TermMatch> FallbackIndex::firstMatches(const TokenList& text) const {
    struct Pick {
        const TermIndex* index = nullptr;
        std::uint32_t slot = 0;
    };
    // `picks[k]` belongs to `kinds[k]`, which also puts a profanity before an insult in the
    // result.
    constexpr Kind kinds[] = {Kind::profanity, Kind::insult};
    Pick picks[2];
    for (const auto& language : languages_) {
        // Fresh for each language: orders count within one index and mean nothing when compared
        // with another's.
        TermIndex::Best best{};
        language->firstWordMatches(
            text, TermIndex::bit(Kind::profanity) | TermIndex::bit(Kind::insult), best);
        for (std::size_t k = 0; k < 2; ++k)
            if (!picks[k].index && best[std::size_t(kinds[k])].order != TermIndex::Found::none)
                picks[k] = {language.get(), best[std::size_t(kinds[k])].slot};
        if (picks[0].index && picks[1].index) break;  // a later language cannot come first
    }
    // Masked words wait until every language has been searched for plain ones, so a plain
    // profanity in a later language wins over a masked one in an earlier language.
    if (!picks[0].index)
        for (const auto& language : languages_)
            if (const auto masked = language->firstMaskedProfanity(text)) {
                picks[0] = {language.get(), masked->slot};
                break;
            }
    std::vector<TermMatch> out;
    // A slot means something only in its own index, so the index that found it also spells it out.
    for (std::size_t k = 0; k < 2; ++k)
        if (picks[k].index) out.push_back({kinds[k], picks[k].index->written(picks[k].slot)});
    return out;
}

}  // namespace tone::analysis
