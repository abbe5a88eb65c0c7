#pragma once
// The mood of a text's first paragraph, from -1 (negative) to +1 (positive). The analyzer
// holds it as an interface so that tests can drive exact scores; the shipped scorer sums a
// small valence word list of our own per language ("Resources/Sentiment/<code>.json" in the
// analysis bundle).

#include "ToneCore/Result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tone {

namespace analysis {
class CompiledLists;
struct TokenList;
class ValenceTable;
}  // namespace analysis

class SentimentScoring {
public:
    virtual ~SentimentScoring() = default;

    /// The score of the text's first paragraph (up to its first line break), from -1 to +1,
    /// or none when no score can be given. `languageHint` is the text's language code when
    /// the caller knows it, empty otherwise.
    virtual std::optional<double> firstParagraphScore(std::string_view text,
                                                      std::string_view languageHint) const = 0;

    /// The same for a text that the analyzer has already split into words (`words` holds the
    /// words of `text`); scorers that split text themselves keep this default.
    virtual std::optional<double> firstParagraphScore(std::string_view text,
                                                      const analysis::TokenList& words,
                                                      std::string_view languageHint) const {
        (void)words;
        return firstParagraphScore(text, languageHint);
    }
};

/// The valence words of one language. JSON form: {"language": "en", "words": {"good": 0.5},
/// "stems": {"hopeles": -0.7}, "negators": ["not"], "intensifiers": {"very": 0.3,
/// "slightly": -0.3}, "contrasts": ["but"], "curt": {"fine": -0.5}, "phrases": {"as i
/// already said": -0.5}}; "language", "words", "stems" and "negators" are required, the other
/// keys optional, and so are "pressure": ["still", "yet"], "pointers": ["this"],
/// "conditionals": ["if"], "directives": {"going forward": -0.5}, "interrogatives": ["why"],
/// "rhetorical": ["even"], "orders": ["fix"], "deadlines": ["by noon"] and "softeners":
/// ["please"]. Valences lie in -1...1,
/// intensities in -1...1; an entry counts only when it is a single word, except for phrases,
/// which need two words or more.
struct ValenceList {
    std::string language;
    std::map<std::string, double> words;
    std::map<std::string, double> stems;
    /// Words that turn the next few words' valence around ("not good").
    std::vector<std::string> negators;
    /// Words that strengthen (positive) or soften (negative) the next valence word, by that
    /// share: "very bad" counts 1.3 times "bad" with an intensity of 0.3.
    std::map<std::string, double> intensifiers = {};
    /// Words that shift the weight to what follows them ("good, but slow").
    std::vector<std::string> contrasts = {};
    /// Words that read cold when a sentence holds nothing else ("Fine." "Noted." "Today."):
    /// such a sentence counts these valences instead of the words' own.
    std::map<std::string, double> curt = {};
    /// Fixed phrases whose valence replaces that of their words ("as i already said").
    std::map<std::string, double> phrases = {};
    /// Words of time pressure ("still", "yet", "today", "again"): in a sentence that also
    /// holds a negator ("still not sent", "haven't received it yet") they read as an unmet
    /// demand.
    std::vector<std::string> pressure = {};
    /// Pointing words ("this", "these"): a short sentence after the first that opens with one
    /// and holds a negator points out an exception ("Requests need a ticket. This one wasn't.")
    /// and reads as an unmet demand.
    std::vector<std::string> pointers = {};
    /// Words that make a sentence a condition ("if"): it states no unmet demand.
    std::vector<std::string> conditionals = {};
    /// Openers of a standing order ("going forward", "désormais"), words or phrases: they count
    /// their valence only in a paragraph without "!", "?", ")" or an emoji, which reads as
    /// friendly news ("From now on the office opens at 8, enjoy!").
    std::map<std::string, double> directives = {};
    /// Question words of reproach ("why", "how"): a question that opens with one and holds a
    /// strongly negative word or a pressure word is rhetorical ("Why is this still open?").
    std::vector<std::string> interrogatives = {};
    /// Words that make any question rhetorical by themselves ("did you even test it?").
    std::vector<std::string> rhetorical = {};
    /// Words that make a question rhetorical when it speaks to the reader ("вообще", "w ogóle":
    /// "did you open the file at all?"); without a reader word they ask sincerely ("is it
    /// possible at all on this server?").
    std::vector<std::string> probing = {};
    /// Imperative verbs that open a bare order ("fix", "send").
    std::vector<std::string> orders = {};
    /// Words that address the reader ("you", "your"): negativity in a paragraph that holds one
    /// and no `speaker` word is aimed at someone, and reads fully negative from
    /// `aimedSaturation` on.
    std::vector<std::string> reader = {};
    /// Words of the writer speaking of themselves ("I", "my"): a paragraph that holds one may
    /// be self-reproach ("I'm hopeless with regex, could you check?") and is not counted as
    /// aimed at the reader.
    std::vector<std::string> speaker = {};
    /// Deadlines, words or phrases ("today", "by noon"); a word "0" in a phrase stands for any
    /// number ("by 0" matches "by 3pm").
    std::vector<std::string> deadlines = {};
    /// Words that make an order a request ("please", "thanks").
    std::vector<std::string> softeners = {};
    /// Those a complaint is taken to ("manager", "HR", "lawyer"), in every form the language
    /// inflects them to.
    std::vector<std::string> authorities = {};
    /// Words or phrases that warn of a next time ("next time", "one more time"): with an
    /// authority in another clause of the sentence they threaten ("Next time you overrule me,
    /// we'll discuss it with HR.").
    std::vector<std::string> repeats = {};
    /// Machines people vent about ("printer", "elevator", "router"), in every inflected form.
    std::vector<std::string> things = {};

    bool operator==(const ValenceList&) const = default;

    nlohmann::json toJson() const;
    static Result<ValenceList, JsonError> fromJson(const nlohmann::json& json);
};

/// Scores by summing the valence of the paragraph's words and squashing the sum into -1...1:
/// score = sum / sqrt(sum² + `squash`), with the rules of word-list sentiment scorers:
/// - a valence word within `negationReach` words after a negator, in the same clause (no
///   . , ; : ! ? between them), is negated: a positive one counts `negatedPositive` times its
///   valence ("not good" reads negative), a negative one not at all ("no worries");
/// - a negator that turns no positive word around reads as a refusal ("not now", "no
///   worries", "no more excuses") and counts `refusalValence`, once per paragraph;
/// - an intensifier scales the valence word that follows it within `intensifierReach` words;
/// - a word written in capitals (two letters or more) amid lower-case words counts
///   `capitalsFactor` times;
/// - after the last contrast word, valences count `afterContrast` times, before it
///   `beforeContrast` times;
/// - every "!" of the paragraph, up to `exclamationLimit`, adds `exclamationStep` to the
///   sum's magnitude;
/// - a negative sum counts `smileDamping` times in a paragraph with a laughing or smiling face
///   (":)", "xD", a laughing or smiling emoji) or a celebrating emoji (🎉, 🥂): the writer
///   jokes ("the printer hates me 😂") or cheers ("FINALLY certified!!! 🥂");
/// - a negative sum counts `machineDamping` times in a paragraph that names a machine (a
///   `things` word) and holds no reader word: the writer vents about the printer, not at
///   someone ("this scanner jammed again, third time today");
/// - a sentence made only of curt words and ended by a full stop, an ellipsis or the end of
///   the paragraph (not "!" or "?", which read lively) counts their curt valences instead;
/// - a listed phrase counts its valence in place of its words (the longest one that matches);
/// - a clause that holds a pressure word and a negator, in a sentence without a conditional
///   that does not end in "?", "!" or an emoji, reads as an unmet demand and adds
///   `pressedRefusal`, once per paragraph, unless a contrast word follows it ("not here yet,
///   but no worries");
/// - a paragraph that holds such an unmet demand and scores `saturation` or below, or that is
///   a reply of one or two curt words closed by a full stop ("Ok." "Noted."), or that opens
///   with such a curt sentence, has no softener, smiley, emoji or praise and scores
///   `curtOpeningSaturation` or below ("No. The budget is spent."), reads fully negative (-1),
///   as the platform's scorer rates plainly negative paragraphs.
/// - a paragraph whose sum is not positive, without praise, smiley or emoji, reads fully
///   negative when one of its sentences, not a question, names an authority in one clause
///   (not after an order verb among the clause's first `orderOpening` words and before any
///   `speaker` word: "ask your manager") and in another clause holds a negator or a warning of
///   a next time (`repeats`), and holds a conditional, a reader word or such a warning ("If
///   this isn't paid by Friday, I'll speak to your director." "Next time you overrule me,
///   we'll discuss it with HR."), or holds a conditional, a negator, a `speaker`
///   word and the authority in this order in one clause ("If it isn't here by Thursday I'll
///   take it to your MD."): it threatens to take the matter higher ("Your manager is not in on
///   Monday." and "If you don't know, ask your manager." do not);
/// - a pointed sentence reads fully negative (-1) unless the paragraph's sum is positive or,
///   for a question or an order, the paragraph holds praise (`praiseValence` or more) that no
///   negator turns around ("Already done? That was fast, thanks!"):
///   a rhetorical question (it ends in "?", the paragraph has no smiley or emoji, and it
///   opens with an interrogative and holds a word of valence `rhetoricalValence` or below or
///   a pressure word, or holds a rhetorical word: "did you even test it?", or a probing word
///   and a reader word, neither word followed by a negator ("not at all" asks nothing), or is a
///   pressure word in a question of at most `briefQuestion` words: "Again?"); praise followed
///   within `sarcasmReach` words of its clause by a word (not a pressure word) of valence
///   `sarcasmValence` or below ("great job breaking prod"), where the praise counts negative,
///   as it does in a closing sentence of at most `closingPraiseLength` words that holds praise
///   and no failure word, after sentences that hold a failure word and no praise (but in the
///   opening clause: "Congrats, you lost the client. Well done.") and sum to
///   `sarcasmValence` or below, in a paragraph that speaks to the reader without "!", "?", a
///   smiley or an emoji ("You lost the client. Well done."); pressure words and authorities are
///   no failure words; a
///   bare order with a deadline (a sentence of at most `orderLength` words that opens with an
///   order verb, holds a deadline, no conditional, does not end in "!", "?" or an emoji, and
///   the paragraph has no softener: "Fix it by noon.");
/// - a word written with asterisks for some of its letters ("f***", "sh*t", "pie***ony"), four
///   characters or more, reads as a swear word and counts `maskedValence`, unless its letters
///   are a listed word.
/// A paragraph without any valence word scores 0.
class ValenceSentimentScorer final : public SentimentScoring {
public:
    static constexpr double squash = 0.35;
    static constexpr std::size_t negationReach = 3;
    static constexpr double negatedPositive = -0.75;
    static constexpr double refusalValence = -0.3;
    static constexpr std::size_t intensifierReach = 2;
    static constexpr double capitalsFactor = 1.5;
    static constexpr double beforeContrast = 0.5;
    static constexpr double afterContrast = 1.5;
    static constexpr double exclamationStep = 0.1;
    static constexpr std::size_t exclamationLimit = 3;
    static constexpr double pressedRefusal = -1.0;
    static constexpr double saturation = 0.9;
    static constexpr double aimedSaturation = 0.75;
    static constexpr double curtOpeningSaturation = 0.5;
    static constexpr double smileDamping = 0.25;
    static constexpr double machineDamping = 0.25;
    static constexpr double maskedValence = -0.8;
    static constexpr double rhetoricalValence = -0.6;
    static constexpr double praiseValence = 0.4;
    static constexpr double sarcasmValence = -0.3;
    static constexpr std::size_t sarcasmReach = 2;
    static constexpr std::size_t closingPraiseLength = 4;
    static constexpr std::size_t briefQuestion = 2;
    static constexpr std::size_t orderLength = 8;
    static constexpr std::size_t orderOpening = 2;

    /// Uses the given lists; lists of the same language after the first are ignored.
    explicit ValenceSentimentScorer(const std::vector<ValenceList>& lists);
    /// Uses the lists of a folder of "<code>.json" files, each read when a text of its
    /// language is first scored, and all of them together only when a text's language has
    /// none: a user who writes in one language holds one language's tables.
    explicit ValenceSentimentScorer(std::filesystem::path folder);
    ~ValenceSentimentScorer() override;

    /// Every list of a folder of "<code>.json" files; files that do not decode are skipped.
    static std::vector<ValenceList> readFolder(const std::filesystem::path& folder);

    /// The scorer over the analysis bundle's lists, made once per process.
    static std::shared_ptr<const ValenceSentimentScorer> bundled();

    /// Uses the list of `languageHint` when there is one, otherwise all lists together (the
    /// first list in language order wins for a word that several lists carry).
    std::optional<double> firstParagraphScore(std::string_view text,
                                              std::string_view languageHint) const override;
    /// Reuses the analyzer's words: those before the first line break.
    std::optional<double> firstParagraphScore(std::string_view text,
                                              const analysis::TokenList& words,
                                              std::string_view languageHint) const override;

private:
    const analysis::ValenceTable& tableFor(std::string_view languageHint) const;
    /// The table of a language's file or of all files together ("" as `file`), compiled with
    /// the program, while the files it was made from are unchanged.
    std::shared_ptr<const analysis::ValenceTable> compiledTable(const std::filesystem::path* file,
                                                                std::string_view language) const;

    std::optional<std::filesystem::path> folder_;  // read on demand when set
    mutable std::mutex mutex_;                     // guards the tables read on demand
    /// A language's table; none for a language whose list the folder does not hold.
    mutable std::map<std::string, std::shared_ptr<const analysis::ValenceTable>, std::less<>>
        byLanguage_;
    mutable std::shared_ptr<const analysis::ValenceTable> combined_;
    mutable std::shared_ptr<const analysis::CompiledLists> compiled_;  // opened on first need
    mutable bool compiledOpened_ = false;
};

/// The text up to its first line break (LF, CR, VT, FF, NEL, LS or PS).
std::string_view firstParagraph(std::string_view text);

}  // namespace tone
