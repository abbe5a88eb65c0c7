#pragma once
// Lexicon entries compiled for matching, compactly. Every word of the entries is stored once
// and numbered (a Vocabulary); entries sharing their first words hang from one node of a tree
// of word numbers, four words deep, whose nodes lie breadth first in flat arrays; an entry
// keeps only the numbers of its words below its node. A text is matched in one pass over its
// words, each looked up once. An entry's written form is kept only where it is not its words
// joined by spaces ("you're an idiot", "Du Trottel"); otherwise it is put together again when
// a signal shows it. The arrays are views into one block of bytes: the index's own, or part of
// a file of compiled lists mapped read-only.

#include "Blob.h"
#include "PairFilter.h"
#include "PrefixTrie.h"
#include "TextScan.h"
#include "ToneAnalysis/Lexicon.h"
#include "ToneAnalysis/ToneVerdict.h"
#include "Vocabulary.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tone::analysis {

/// The first matching entry of one kind: the entry exactly as written in the lexicon.
struct TermMatch {
    ToneSignal::Kind kind;
    std::string evidence;
};

/// What a text's words are matched against: one language's lists, or the fallback's.
class TermMatcher {
public:
    virtual ~TermMatcher() = default;
    /// Per kind, the first entry in collection order that matches the text's words; kinds in
    /// order of their first category added. A profanity written with asterisks for some of its
    /// letters ("f***", "sh*t", "f*cking") matches a one-word profanity entry whose letters it
    /// keeps, when at least one asterisk stands for a letter of the entry.
    virtual std::vector<TermMatch> firstMatches(const TokenList& text) const = 0;
};

class TermIndex final : public TermMatcher {
public:
    class Builder;

    /// A kind's first match: the entry's place in collection order and where it is stored.
    struct Found {
        static constexpr std::uint32_t none = UINT32_MAX;
        std::uint32_t order = none;
        std::uint32_t slot = none;
    };
    using Best = std::array<Found, allToneSignalKinds.size()>;
    /// A set of kinds, one bit each.
    static constexpr std::uint32_t bit(ToneSignal::Kind kind) { return 1u << unsigned(kind); }

    std::vector<TermMatch> firstMatches(const TokenList& text) const override;

    /// The first whole-word matches of the kinds in `kinds`, into `best`.
    void firstWordMatches(const TokenList& text, std::uint32_t kinds, Best& best) const;
    /// The first one-word profanity entry that a masked word of the text spells.
    std::optional<Found> firstMaskedProfanity(const TokenList& text) const;
    /// An entry exactly as written.
    std::string written(std::uint32_t slot) const;

    /// The "language" value of the file it was read from.
    const std::string& language() const { return language_; }
    /// Whether it views compiled lists read from a file.
    bool fromCompiledLists() const { return fromFile_; }

    /// Views an index `Builder::write` wrote into `bytes`, which `keeper` keeps alive; with
    /// `check`, null unless every number in it is within bounds (bytes read from a file).
    static std::shared_ptr<const TermIndex> read(std::span<const std::byte> bytes,
                                                 BlobKeeper keeper, bool check);

private:
    // Both are inlined into the walk over a text's words, which calls them for most words.
    /// Whether the entry in `slot` matches at word `at`, whose first `known` words the tree
    /// matched.
    [[gnu::always_inline]] bool matchesAt(std::uint32_t slot, const TokenList& text,
                                          const std::vector<std::uint32_t>& ids, std::size_t at,
                                          std::size_t known) const;
    [[gnu::always_inline]] std::uint32_t childOf(std::uint32_t node, std::uint32_t word) const;
    std::uint32_t nodeOf(std::uint32_t slot) const;

    bool read(BlobReader& reader, bool check);
    bool consistent() const;

    BlobKeeper keeper_;
    bool fromFile_ = false;
    std::string language_;
    std::vector<ToneSignal::Kind> kindOrder_;
    Vocabulary vocabulary_;
    // The tree, breadth first; node 0 is the root, never anyone's child.
    // The words below this number begin entries: word w leads to node w + 1 of the first level.
    std::uint32_t firstLevel_ = 0;
    std::span<const std::uint32_t> nodeWord_;  // the word that leads to each node
    std::span<const std::uint32_t> nodeParent_;
    std::span<const std::uint32_t> childBegin_;  // each node's children, and the end
    PairFilter children_;                        // the (node, word) pairs of the tree
    std::span<const std::uint32_t> entryBegin_;  // each node's entries (slots), and the end
    // Entries by slot: grouped by node, in collection order within a node. The root holds the
    // stems of one word, found through `stems_`.
    std::span<const std::uint32_t> order_;       // the entry's place in collection order
    std::span<const std::uint8_t> kindAndStem_;  // the kind, and 0x80 for a stem
    std::span<const std::uint32_t> restBegin_;   // its words below its node, and the end
    std::span<const std::uint32_t> rest_;
    FrozenPrefixTrie stems_;
    // One-word profanity entries as code points, for masked words, in collection order.
    struct Maskable {
        std::uint32_t begin, end, slot;
    };
    std::span<const Maskable> maskable_;
    std::span<const char32_t> maskableLetters_;
    // Written forms that are not the words joined by spaces, by place in collection order.
    std::span<const std::uint32_t> writtenOrder_;
    std::span<const std::uint32_t> writtenBegin_;  // and the end
    std::span<const char> writtenBytes_;
};

class TermIndex::Builder {
public:
    Builder();
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    /// Opens a category: entries added from now on are of `kind`, which comes next in the
    /// order of kinds unless it came already.
    void category(ToneSignal::Kind kind);
    /// Appends an entry of the open category; entries added earlier come first in collection
    /// order. One that holds no letter or digit never matches and is left out.
    void add(std::string_view written, bool stem);
    /// A category's words, then its stems.
    void add(const TermSet& set, ToneSignal::Kind kind);

    /// Writes the index of what was added.
    void write(BlobWriter& writer, std::string_view language = {});
    /// The index of what was added, in bytes of its own.
    std::shared_ptr<const TermIndex> build(std::string_view language = {});

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// The profanity and insults of several languages' lists, in the given order: for each kind
/// the first language with a match gives it, as if the lists were one, profanity before
/// insults.
class FallbackIndex final : public TermMatcher {
public:
    explicit FallbackIndex(std::vector<std::shared_ptr<const TermIndex>> languages);
    std::vector<TermMatch> firstMatches(const TokenList& text) const override;
    const std::vector<std::shared_ptr<const TermIndex>>& languages() const { return languages_; }

private:
    std::vector<std::shared_ptr<const TermIndex>> languages_;
};

}  // namespace tone::analysis
