#include "ValenceTable.h"

#include "GapMark.h"
#include "ParagraphCues.h"

#include "ToneCore/Text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>

namespace tone::analysis {
namespace {

using S = ValenceSentimentScorer;
using Role = ValenceTable::Role;

// The text between word `at - 1` and word `at` (after the last word when `at` is the count).
std::string_view gapBefore(const TokenList& text, std::size_t at) {
    const std::size_t begin = at == 0 ? 0 : text.spans[at - 1].begin + text.spans[at - 1].size;
    const std::size_t end = at < text.size() ? text.spans[at].begin : text.text.size();
    return std::string_view(text.text).substr(begin, end - begin);
}

// True when word `at` begins a word written with asterisks for some of its letters: the word
// is followed by asterisks (not by a single final one, a search pattern such as "log*") and
// not preceded by one, and the whole, letters and asterisks, is four characters or more.
bool beginsMaskedWordAfterAll(const TokenList& text, std::size_t at) {
    const std::string_view all = text.text;
    const std::size_t begin = text.spans[at].begin;
    std::size_t end = begin + text.spans[at].size;
    if (end >= all.size() || all[end] != '*' || (begin > 0 && all[begin - 1] == '*') ||
        (all[begin] >= '0' && all[begin] <= '9'))
        return false;
    std::size_t characters = 0, stars = 0;
    for (std::size_t i = begin; i < begin + text.spans[at].size; ++i)
        characters += (std::uint8_t(all[i]) & 0xC0) != 0x80;
    std::size_t next = at + 1;
    while (end < all.size() && all[end] == '*') {
        for (; end < all.size() && all[end] == '*'; ++end) ++stars;
        if (next < text.size() && text.spans[next].begin == end) {
            for (std::size_t i = end; i < end + text.spans[next].size; ++i)
                characters += (std::uint8_t(all[i]) & 0xC0) != 0x80;
            end += text.spans[next].size;
            ++next;
        } else if (stars == 1 && all[end - 2] != '*') {
            return false;  // "log*"
        }
    }
    return characters + stars >= 4;
}

// The same, inlined where roles are looked up: most words are not followed by an asterisk.
[[gnu::always_inline]] inline bool beginsMaskedWord(const TokenList& text, std::size_t at) {
    const std::size_t end = text.spans[at].begin + text.spans[at].size;
    return end < text.text.size() && text.text[end] == '*' && beginsMaskedWordAfterAll(text, at);
}

std::uint8_t marksOf(std::string_view gap) {
    std::uint8_t marks = 0;
    for (std::size_t i = 0; i < gap.size(); ++i) switch (gap[i]) {
            case ',':
            case ':':
                marks |= endsClause;
                break;
            case '.':
            case ';':
                marks |= endsClause | endsSentence;
                break;
            case '!':
                marks |= endsClause | endsSentence | lively;
                break;
            case '?':
                marks |= endsClause | endsSentence | lively | question;
                break;
            case ')':
                marks |= lively | friendly;
                break;
            case '\xE2':
                if (gap.substr(i, 3) == "\xE2\x80\xA6") marks |= endsSentence;  // an ellipsis
                break;
            default:
                if (std::uint8_t(gap[i]) >= 0xF0) marks |= lively | friendly;
        }
    return marks;
}

// Per word: it stands in a sentence made only of curt words that does not end lively.
// `marks` holds the marks of the text after each word.
std::vector<bool> curtSentences(std::size_t count, const std::vector<const Role*>& roles,
                                const std::vector<std::uint8_t>& marks) {
    std::vector<bool> out;
    std::size_t begin = 0;
    bool allCurt = true, any = false;
    for (std::size_t at = 0; at < count; ++at) {
        allCurt = allCurt && roles[at]->curt;
        if (at + 1 < count && !(marks[at] & endsSentence)) continue;
        const bool curt = allCurt && !(marks[at] & lively);
        any = any || curt;
        out.insert(out.end(), at + 1 - begin, curt);
        begin = at + 1;
        allCurt = true;
    }
    if (!any) out.clear();
    return out;
}

// In the first sentence that holds a clause with both a pressure word and a negator, no
// conditional and does not end lively ("still not sent."), the word that completes the pair;
// `count` when none does. A short sentence after the first that opens with a pointer and holds a
// negator but no valence word ("... This one wasn't.", not "This is not your fault.") reads the
// same.
std::size_t pressedWord(std::size_t count, const std::vector<const Role*>& roles,
                        const std::vector<std::uint8_t>& marks) {
    // The pressure word and the negator pair up only within one clause: "we don't mind,
    // send more" holds no unmet demand.
    std::size_t pressure = count, negator = count, paired = count, firstNegator = count, begin = 0;
    bool conditional = false, valence = false;
    for (std::size_t at = 0; at < count; ++at) {
        valence = valence || roles[at]->kind == Role::valence;
        if (roles[at]->pressure && pressure == count) pressure = at;
        if (roles[at]->kind == Role::negator && negator == count) negator = at;
        if (roles[at]->kind == Role::negator && firstNegator == count) firstNegator = at;
        conditional = conditional || roles[at]->conditional;
        if (at + 1 == count || (marks[at] & endsClause)) {
            if (pressure < count && negator < count && paired == count)
                paired = std::max(pressure, negator);
            pressure = negator = count;
        }
        if (at + 1 < count && !(marks[at] & endsSentence)) continue;
        const bool pointed = begin > 0 && roles[begin]->pointer && at + 1 - begin <= 4 && !valence;
        if ((paired < count || (pointed && firstNegator < count)) && !conditional &&
            !(marks[at] & lively))
            return paired < count ? paired : firstNegator;
        paired = firstNegator = count;
        conditional = valence = false;
        begin = at + 1;
    }
    return count;
}

// The running sum of one paragraph's valences, with negation, intensity and contrast.
struct Walk {
    double before = 0, after = 0;  // around the last contrast word
    bool contrasted = false;
    std::size_t sinceNegator = S::negationReach + 1, sinceIntensifier = S::intensifierReach + 1;
    double intensity = 0;
    // One bare refusal per paragraph: counted at a negator, taken back when that negator
    // turns a valence word around, kept once the negator is out of reach.
    bool refused = false, refusalOpen = false;
    // The last praise of the clause, which a failure word right after it makes sarcastic.
    double praise = 0;
    std::size_t sincePraise = S::sarcasmReach + 1;
    bool sarcastic = false;
    bool praised = false;  // some praise stands unturned: a question or order reads friendly
    bool praisedAfterOpening = false;  // some praise stands after the first clause
    std::size_t clauses = 0;
    // In the paragraph's last sentence: its strongest praise, and whether a failure word
    // stands in it; `failed`: one stands before it.
    bool inClosing = false, closingFailure = false, failed = false;
    double closingPraise = 0;

    void clauseEnds() {
        ++clauses;
        sinceNegator = sinceIntensifier = S::negationReach + S::intensifierReach + 2;
        sincePraise = S::sarcasmReach + 1;
    }

    void nextWord() {
        ++sinceNegator;
        ++sinceIntensifier;
        ++sincePraise;
        if (sinceNegator > S::negationReach) refusalOpen = false;
    }

    void negator() {
        sinceNegator = 0;
        if (refused) return;
        after += S::refusalValence;
        refused = refusalOpen = true;
    }

    // A pressure word and a negator in one sentence: counted until a contrast qualifies it
    // ("not here yet, but no worries").
    double demand = 0;
    void unmetDemand() {
        demand = S::pressedRefusal;
        after += demand;
    }

    void contrast() {
        after -= demand;
        demand = 0;
        before += after;
        after = 0;
        refusalOpen = false;
        contrasted = true;
        sincePraise = S::sarcasmReach + 1;
    }

    // Keeps what the closing sentence's irony needs: its strongest praise, and failure words in
    // it and before it.
    void noteForClosing(double value, bool failure) {
        if (inClosing && value >= S::praiseValence) closingPraise = std::max(closingPraise, value);
        if (value <= S::sarcasmValence && failure) (inClosing ? closingFailure : failed) = true;
    }

    // `failure`: a negative value here may be a failure that praise next to it mocks; pressure
    // words ("again") and authorities ("appraisal") are not ("good appraisal").
    void valence(double value, bool emphasised, bool failure) {
        if (sinceIntensifier <= S::intensifierReach) value *= std::max(0.0, 1.0 + intensity);
        if (emphasised) value *= S::capitalsFactor;
        if (sinceNegator <= S::negationReach && value > 0) {
            value *= S::negatedPositive;  // "not good": the negator has done its work
            if (refusalOpen) {
                after -= S::refusalValence;
                refused = refusalOpen = false;
            }
        } else if (sinceNegator <= S::negationReach) {
            value = 0;  // "no worries", "not your fault": only the refusal remains
            refusalOpen = false;
        }
        after += value;
        sinceIntensifier = S::intensifierReach + 1;
        noteForClosing(value, failure);
        if (value >= S::praiseValence && sinceNegator > S::negationReach) {
            praise = value;
            sincePraise = 0;
            praised = true;
            praisedAfterOpening = praisedAfterOpening || clauses > 0;
        } else if (value <= S::sarcasmValence && sincePraise <= S::sarcasmReach && failure) {
            after -= 2 * praise;  // "great job breaking prod": the praise is ironic
            sincePraise = S::sarcasmReach + 1;
            sarcastic = true;
        }
    }

    double total() const {
        return contrasted ? before * S::beforeContrast + after * S::afterContrast : after;
    }
};

}  // namespace

std::shared_ptr<const ValenceTable> ValenceTable::read(std::span<const std::byte> bytes,
                                                       BlobKeeper keeper, bool check) {
    auto table = std::make_shared<ValenceTable>();
    BlobReader reader(bytes);
    std::uint64_t zero = 0;
    if (!table->vocabulary_.read(reader, check) || !reader.array(table->roles_) ||
        !reader.array(table->stemRoles_) ||
        !table->stems_.read(reader, check, std::uint32_t(table->stemRoles_.size())) ||
        !table->phrases_.read(reader, check) || !reader.array(table->deadlinePhrases_.words) ||
        !reader.array(table->deadlinePhrases_.ends) || !reader.array(table->repeatPhrases_.words) ||
        !reader.array(table->repeatPhrases_.ends) || !reader.number(zero))
        return nullptr;
    table->zero_ = std::uint32_t(zero);
    if (check && !table->consistent()) return nullptr;
    table->keeper_ = std::move(keeper);
    return table;
}

// Whether every number points where it may and every flag is a flag: a damaged file must not
// make scoring read out of bounds.
bool ValenceTable::consistent() const {
    const std::size_t words = vocabulary_.size();
    if (roles_.size() > words || (zero_ != Vocabulary::none && zero_ >= words)) return false;
    static constexpr std::size_t flags[] = {
        offsetof(Role, curt),          offsetof(Role, fromStem),   offsetof(Role, pressure),
        offsetof(Role, conditional),   offsetof(Role, directive),  offsetof(Role, pointer),
        offsetof(Role, interrogative), offsetof(Role, rhetorical), offsetof(Role, probing),
        offsetof(Role, order),         offsetof(Role, deadline),   offsetof(Role, softener),
        offsetof(Role, reader),        offsetof(Role, speaker),    offsetof(Role, authority),
        offsetof(Role, repeat),        offsetof(Role, thing)};
    for (std::span<const Role> roles : {roles_, stemRoles_})
        for (const Role& role : roles) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&role);
            if (bytes[offsetof(Role, kind)] > Role::contrast) return false;
            for (std::size_t flag : flags)
                if (bytes[flag] > 1) return false;
            std::int32_t phrases;
            std::memcpy(&phrases, bytes + offsetof(Role, phrases), sizeof phrases);
            if (phrases < -1 || (phrases >= 0 && std::size_t(phrases) >= phrases_.groups()))
                return false;
        }
    for (const ListedPhrases* listed : {&deadlinePhrases_, &repeatPhrases_}) {
        std::uint32_t previous = 0;
        for (std::uint32_t end : listed->ends) {
            if (end < previous || end > listed->words.size()) return false;
            previous = end;
        }
        for (std::uint32_t word : listed->words)
            if (word >= words) return false;
    }
    return true;
}

const Role* ValenceTable::stemRole(const TokenList& text, std::size_t at) const {
    const Role* found = nullptr;
    stems_.eachPrefix(text.word(at), [&](std::size_t length, std::span<const std::uint32_t> ids) {
        if (text.boundaryAt(at, length)) found = &stemRoles_[ids.front()];
    });
    return found;
}

inline const Role& ValenceTable::roleOf(const TokenList& text, const Ids& ids,
                                        std::size_t at) const {
    static const Role noRole;
    static const Role masked = [] {
        Role role;
        role.kind = Role::valence;
        role.value = S::maskedValence;
        return role;
    }();
    if (const std::uint32_t id = ids[at]; id < roles_.size()) {  // words with roles come first
        const Role& role = roles_[id];
        // A letter that only begins a listed phrase ("c" of "c'è tutto") still begins a
        // masked swear word ("c***o").
        if (role.kind == Role::none && beginsMaskedWord(text, at)) return masked;
        return role;
    }
    const Role* stem = stemRole(text, at);
    if (stem) return *stem;
    return beginsMaskedWord(text, at) ? masked : noRole;
}

inline const ValenceTable::PhraseMatch& ValenceTable::phraseAt(PhraseMemo& memo, const Ids& ids,
                                                               std::size_t at, std::size_t count,
                                                               const Role& role) const {
    PhraseMatch& found = memo.matches[at];
    if (memo.known[at]) return found;
    memo.known[at] = true;
    found = {};
    if (role.phrases < 0 || at + 1 >= count || !((role.seconds >> secondWordBit(ids[at + 1])) & 1))
        return found;
    const auto match = phrases_.longestAt(std::uint32_t(role.phrases), ids, at, count);
    found = {match.words, match.value.value, match.value.directive};
    return found;
}

ValenceTable::Sum ValenceTable::sum(const TokenList& text, const Ids& ids, std::size_t count,
                                    const std::vector<bool>& capitals) const {
    // Kept between calls, so scoring allocates nothing.
    thread_local std::vector<const Role*> roles;
    thread_local std::vector<std::uint8_t> marks;  // of the text after each word
    roles.resize(count);
    marks.resize(count);
    bool anyCurt = false, anyPressure = false, anyCue = false, softened = false, aimed = false,
         self = false, thing = false, authority = false;
    std::uint8_t allMarks = 0;
    for (std::size_t at = 0; at < count; ++at) {
        const Role& role = roleOf(text, ids, at);
        roles[at] = &role;
        anyCurt = anyCurt || role.curt;
        anyPressure = anyPressure || role.pressure || role.pointer;
        anyCue = anyCue || role.interrogative || role.rhetorical || role.probing || role.order ||
                 role.pressure;
        softened = softened || role.softener;
        aimed = aimed || role.reader;
        self = self || role.speaker;
        thing = thing || role.thing;
        authority = authority || role.authority;
        marks[at] = marksOf(gapBefore(text, at + 1));
        allMarks |= marks[at];
    }
    const bool lively = allMarks & GapMark::lively;
    thread_local PhraseMemo memo;
    memo.matches.resize(count);
    memo.known.assign(count, false);
    const bool pointed = anyCue && pointedSentence(text, ids, memo, count, roles, marks,
                                                   allMarks & GapMark::friendly, softened);
    const std::vector<bool> curt =
        anyCurt ? curtSentences(count, roles, marks) : std::vector<bool>();
    // A whole reply of one or two curt words closed by a full stop ("Ok." "Fine, noted.")
    // reads as cold as it gets.
    const bool curtReply = !curt.empty() && count <= 2 && curt[0] && curt[count - 1] &&
                           (marks[count - 1] & endsSentence) &&
                           !(marks[count - 1] & GapMark::lively);
    // A reply that opens with a curt sentence of one or two words ("No. The budget is spent.")
    // refuses before it explains.
    std::size_t opening = 0;
    while (opening < count && opening < 2 && !(marks[opening] & endsSentence)) ++opening;
    const bool curtOpening = !curt.empty() && opening < 2 && opening + 1 < count && curt[0] &&
                             curt[opening] && !(marks[opening] & GapMark::lively) && !softened &&
                             !(allMarks & GapMark::friendly);
    std::size_t pressed = anyPressure ? pressedWord(count, roles, marks) : count;
    // Where the last sentence begins; 0 when there is only one.
    std::size_t closing = 0;
    for (std::size_t at = count; at-- > 1;)
        if (marks[at - 1] & endsSentence) {
            closing = at;
            break;
        }
    double beforeClosing = 0;
    bool warmBeforeClosing = false;  // praise after the opening clause: the closing is sincere
    Walk walk;
    for (std::size_t at = 0; at < count; ++at) {
        if (at == closing && closing > 0) {
            beforeClosing = walk.total();
            warmBeforeClosing = walk.praisedAfterOpening;
            walk.inClosing = true;
        }
        if (at >= pressed) {  // a phrase may have covered the word itself
            walk.unmetDemand();
            pressed = count;
        }
        if (at > 0 && (marks[at - 1] & endsClause)) walk.clauseEnds();
        walk.nextWord();
        const Role& role = *roles[at];
        if (!curt.empty() && curt[at]) {
            walk.after += role.curtValue;
            continue;
        }
        if (const auto& match = phraseAt(memo, ids, at, count, role); match.words > 0) {
            if (!match.directive || !lively) {
                walk.after += match.value;
                walk.noteForClosing(match.value, true);
            }
            at += match.words - 1;
            continue;
        }
        switch (role.kind) {
            case Role::none:
                continue;
            case Role::negator:
                walk.negator();
                continue;
            case Role::intensifier:
                walk.intensity = role.value;
                walk.sinceIntensifier = 0;
                continue;
            case Role::contrast:
                walk.contrast();
                continue;
            case Role::valence:
                if (role.directive && lively) continue;
                break;
        }
        walk.valence(role.value, at < capitals.size() && capitals[at],
                     !role.pressure && !role.authority);
    }
    if (pressed < count) walk.unmetDemand();
    // A short closing sentence of praise after a plain report of a failure, said to the reader
    // without an exclamation mark, smiley or emoji, is ironic: "You lost our biggest client. Well
    // done." Praise after the opening clause makes it sincere ("You sank the deal, congrats. Well
    // done."); a congratulation in the opening clause is part of the irony ("Congrats, you lost
    // the client. Well done.").
    if (walk.closingPraise > 0 && walk.failed && !walk.closingFailure && !warmBeforeClosing &&
        beforeClosing <= S::sarcasmValence && count - closing <= S::closingPraiseLength && aimed &&
        !self && !(allMarks & GapMark::lively)) {
        walk.after -= 2 * walk.closingPraise;
        walk.sarcastic = true;
        walk.praised = false;
    }
    return {walk.total(),
            walk.demand != 0,
            curtReply,
            walk.sarcastic || (pointed && !walk.praised),
            aimed && !self && !walk.praised,
            curtOpening && !walk.praised,
            authority && escalation(text, ids, count, roles, marks, allMarks) && !walk.praised,
            thing && !aimed};
}

double ValenceTable::score(const TokenList& text, std::size_t count,
                           std::string_view paragraph) const {
    // `paragraph` is part of the text whose words `text` holds.
    std::vector<bool> capitals =
        text.adjacentCapitals ? capitalWords(paragraph) : std::vector<bool>();
    if (capitals.size() != count) capitals.clear();  // spelled differently: no emphasis
    thread_local Ids ids;
    vocabulary_.lookUp(text, count, ids);
    auto [total, demand, curtReply, pointed, aimed, curtOpening, escalation, machine] =
        sum(text, ids, count, capitals);
    total += exclamationBoost(paragraph, total);
    if (total < 0 && holdsSmile(paragraph)) total *= S::smileDamping;
    // "This printer hates me, jammed again" vents about a machine, and nobody is addressed.
    if (total < 0 && machine) total *= S::machineDamping;
    const double score = total / std::sqrt(total * total + S::squash);
    const bool fullyNegative =
        (curtReply && score < 0) || (pointed && total <= 0) ||
        (demand && score <= -S::saturation) || (aimed && score <= -S::aimedSaturation) ||
        (curtOpening && score <= -S::curtOpeningSaturation) || (escalation && total <= 0);
    return fullyNegative ? -1.0 : score;
}

bool ValenceTable::pointedSentence(const TokenList& text, const Ids& ids, PhraseMemo& memo,
                                   std::size_t count, const std::vector<const Role*>& roles,
                                   const std::vector<std::uint8_t>& marks, bool friendly,
                                   bool softened) const {
    std::size_t begin = 0;
    bool negative = false, pressure = false, rhetorical = false, deadline = false,
         conditional = false, probing = false, reader = false;
    for (std::size_t at = 0; at < count; ++at) {
        const Role& role = *roles[at];
        negative = negative || (role.kind == Role::valence && role.value <= S::rhetoricalValence);
        if (!negative && role.phrases >= 0) {  // "how hard is it", "what the hell"
            const auto& match = phraseAt(memo, ids, at, count, role);
            negative = match.words > 0 && match.value <= S::rhetoricalValence;
        }
        pressure = pressure || role.pressure;
        // "not at all" ("вообще не", "w ogóle nie") intensifies a negation and asks nothing.
        const bool asks = !(at + 1 < count && roles[at + 1]->kind == Role::negator);
        rhetorical = rhetorical || (role.rhetorical && asks);
        probing = probing || (role.probing && asks);
        reader = reader || role.reader;
        conditional = conditional || role.conditional;
        const bool order = roles[begin]->order && !softened;
        deadline = deadline || (order && deadlineAt(text, ids, at, count, role));
        if (at + 1 < count && !(marks[at] & endsSentence)) continue;
        const std::uint8_t end = marks[at];
        const bool brief = at + 1 - begin <= S::briefQuestion;  // "Again?" "Seriously?"
        if ((end & question) && !friendly &&
            (rhetorical || (probing && reader) ||
             (roles[begin]->interrogative && (negative || pressure)) || (brief && pressure)))
            return true;
        if (order && deadline && !conditional && !(end & GapMark::lively) &&
            at + 1 - begin <= S::orderLength)
            return true;
        begin = at + 1;
        negative = pressure = rhetorical = deadline = conditional = probing = reader = false;
    }
    return false;
}

}  // namespace tone::analysis
