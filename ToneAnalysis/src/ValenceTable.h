#pragma once
// One language's valence lists (or all of them together), compiled for scoring a paragraph
// by the rules that ValenceSentimentScorer documents. Every word of the lists is numbered once
// (a Vocabulary); a paragraph's words are looked up once, and roles, phrases, deadlines and
// warnings are found by those numbers. `ValenceTable::Builder` compiles lists; the table views
// the result in one block of bytes, its own or part of a file of compiled lists mapped
// read-only.

#include "Blob.h"
#include "PhraseIndex.h"
#include "PrefixTrie.h"
#include "TextScan.h"
#include "ToneAnalysis/Sentiment.h"
#include "Vocabulary.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tone::analysis {

class ValenceTable {
public:
    class Builder;
    /// The bit of `Role::seconds` that a word number sets.
    static unsigned secondWordBit(std::uint32_t word) {
        return unsigned((word * 0x9E3779B97F4A7C15ull) >> 58);
    }
    /// Whether a list's `reader` and `speaker` words count.
    enum class Addressing { known, ignored };

    /// Views a table `Builder::write` wrote into `bytes`, which `keeper` keeps alive; with
    /// `check`, null unless every number and flag in it is within bounds (bytes read from a
    /// file).
    static std::shared_ptr<const ValenceTable> read(std::span<const std::byte> bytes,
                                                    BlobKeeper keeper, bool check);

    /// The score, -1...1, of the first `count` words of `text`, whose original spelling is
    /// `paragraph`.
    double score(const TokenList& text, std::size_t count, std::string_view paragraph) const;

    /// What a listed word does in a paragraph.
    struct Role {
        enum Kind : std::uint8_t { none, valence, negator, intensifier, contrast };
        Kind kind = none;
        bool curt = false;          // counts `curtValue` in a sentence of curt words only
        bool fromStem = false;      // the valence comes from a listed beginning of the word
        std::int32_t phrases = -1;  // the phrases it begins, a group of `phrases_`
        double value = 0;           // the valence, or the intensity of an intensifier
        double curtValue = 0;
        bool pressure = false;       // a word of time pressure ("still", "yet", "again")
        bool conditional = false;    // "if": the sentence states no fact
        bool directive = false;      // counts `value` only in a paragraph that is not lively
        bool pointer = false;        // "this", "these": opens a pointed exception
        bool interrogative = false;  // "why": opens a question that may be rhetorical
        bool rhetorical = false;     // "even": makes a question rhetorical
        bool probing = false;        // "at all": makes a question to the reader rhetorical
        bool order = false;          // "fix": opens a bare order
        bool deadline = false;       // "today", or the first word of a listed deadline
        bool softener = false;       // "please": makes an order a request
        bool reader = false;         // "you": the paragraph speaks to someone
        bool speaker = false;        // "I": the writer speaks of themselves
        bool authority = false;      // "manager": someone a complaint is taken to
        bool repeat = false;         // "nochmal": a one-word warning of a next time
        bool thing = false;          // "printer": a machine the writer may vent about
        // A bit per hashed second word of the phrases it begins (`secondWordBit`): a clear bit
        // says at once that the next word continues none of them.
        std::uint64_t seconds = 0;
    };

private:
    /// The numbers of a paragraph's words in the vocabulary.
    using Ids = std::vector<std::uint32_t>;

    bool consistent() const;
    // `roleOf` and `phraseAt` are inlined into the loops over a paragraph's words.
    /// The role of word `at`: its own entry, else its longest listed beginning's.
    [[gnu::always_inline]] const Role& roleOf(const TokenList& text, const Ids& ids,
                                              std::size_t at) const;
    /// The stem role of word `at`, if a listed beginning matches it.
    const Role* stemRole(const TokenList& text, std::size_t at) const;
    /// Words of a listed phrase that begins at `at` (the longest), and its valence; 0 words
    /// when none does.
    struct PhraseMatch {
        std::size_t words = 0;
        double value = 0;
        bool directive = false;
    };
    /// The phrase matches of the paragraph being scored, each found once for the rules that
    /// ask for it.
    struct PhraseMemo {
        std::vector<PhraseMatch> matches;
        std::vector<std::uint8_t> known;
    };
    [[gnu::always_inline]] const PhraseMatch& phraseAt(PhraseMemo& memo, const Ids& ids,
                                                       std::size_t at, std::size_t count,
                                                       const Role& role) const;
    struct Sum {
        double total = 0;
        bool demand = false;       // an unmet demand counts in it
        bool curtReply = false;    // the whole paragraph is one or two curt words and a full stop
        bool pointed = false;      // a rhetorical question, sarcasm or a bare order with a deadline
        bool aimed = false;        // it addresses the reader
        bool curtOpening = false;  // it opens with a curt sentence and holds no praise
        bool escalation = false;   // it threatens to take the matter to someone
        bool machine = false;      // it speaks of a machine and not to the reader
    };
    Sum sum(const TokenList& text, const Ids& ids, std::size_t count,
            const std::vector<bool>& capitals) const;
    /// Whether a sentence is a rhetorical question or a bare order with a deadline.
    bool pointedSentence(const TokenList& text, const Ids& ids, PhraseMemo& memo, std::size_t count,
                         const std::vector<const Role*>& roles,
                         const std::vector<std::uint8_t>& marks, bool friendly,
                         bool softened) const;
    /// Whether a listed deadline (a word, or a phrase that word `at` begins) stands at `at`.
    bool deadlineAt(const TokenList& text, const Ids& ids, std::size_t at, std::size_t count,
                    const Role& role) const;
    /// Whether a listed warning of a next time (a word, or a phrase that word `at` begins)
    /// stands at `at`.
    bool repeatAt(const TokenList& text, const Ids& ids, std::size_t at, std::size_t count,
                  const Role& role) const;
    /// Whether a sentence threatens to take the matter to someone in authority.
    bool escalation(const TokenList& text, const Ids& ids, std::size_t count,
                    const std::vector<const Role*>& roles, const std::vector<std::uint8_t>& marks,
                    std::uint8_t allMarks) const;

    /// Phrases of words matched one by one: deadlines and warnings of a next time.
    struct ListedPhrases {
        std::span<const std::uint32_t> words;
        std::span<const std::uint32_t> ends;  // where each phrase ends in `words`
        /// Whether one stands at word `at`; the word "0" (number `zero`) stands for any number.
        bool at(const TokenList& text, const Ids& ids, std::size_t at, std::size_t count,
                std::uint32_t zero) const;
    };

    BlobKeeper keeper_;
    Vocabulary vocabulary_;
    std::span<const Role> roles_;  // of the words numbered below their count, by number
    std::span<const Role> stemRoles_;
    FrozenPrefixTrie stems_;
    PhraseIndex phrases_;  // a group per first word
    ListedPhrases deadlinePhrases_;
    ListedPhrases repeatPhrases_;
    std::uint32_t zero_ = Vocabulary::none;  // the number of the word "0"
};

class ValenceTable::Builder {
public:
    /// Adds a list; a word that an earlier list gave a role keeps that role.
    void add(const ValenceList& list, Addressing addressing);
    /// Writes the table of every list added: words that only a listed beginning gives a
    /// valence get it now.
    void write(BlobWriter& writer);
    /// The same table in bytes of its own.
    std::shared_ptr<const ValenceTable> build();

private:
    /// The role of a word, made when the word has none yet.
    Role& roleFor(std::string_view word);
    void resolveStems();

    VocabularyBuilder vocabulary_;
    std::vector<std::uint32_t> roleOfWord_;
    std::vector<Role> roles_;
    std::vector<Role> stemRoles_;
    PrefixTrie stems_;
    PhraseIndex::Builder phrases_;
    std::vector<std::uint32_t> deadlineWords_, deadlineEnds_, repeatWords_, repeatEnds_;
};

}  // namespace tone::analysis
