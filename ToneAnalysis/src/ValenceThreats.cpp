// The valence rules that match listed phrases of time and warning: deadlines, and threats to
// take a matter to someone in authority.

#include "GapMark.h"
#include "ValenceTable.h"

namespace tone::analysis {

using S = ValenceSentimentScorer;
using Role = ValenceTable::Role;

bool ValenceTable::ListedPhrases::at(const TokenList& text, const Ids& ids, std::size_t at,
                                     std::size_t count, std::uint32_t zero) const {
    std::uint32_t begin = 0;
    for (std::uint32_t end : ends) {
        const std::uint32_t length = end - begin;
        bool match = at + length <= count;
        for (std::uint32_t i = 0; match && i < length; ++i) {
            const std::uint32_t word = words[begin + i];
            match = word == zero
                        ? text.word(at + i).front() >= '0' && text.word(at + i).front() <= '9'
                        : ids[at + i] == word;
        }
        if (match) return true;
        begin = end;
    }
    return false;
}

bool ValenceTable::deadlineAt(const TokenList& text, const Ids& ids, std::size_t at,
                              std::size_t count, const Role& role) const {
    return role.deadline || deadlinePhrases_.at(text, ids, at, count, zero_);
}

bool ValenceTable::repeatAt(const TokenList& text, const Ids& ids, std::size_t at,
                            std::size_t count, const Role& role) const {
    return role.repeat || repeatPhrases_.at(text, ids, at, count, zero_);
}

bool ValenceTable::escalation(const TokenList& text, const Ids& ids, std::size_t count,
                              const std::vector<const Role*>& roles,
                              const std::vector<std::uint8_t>& marks, std::uint8_t allMarks) const {
    if (allMarks & GapMark::friendly) return false;
    // Naming a manager or HR is everyday logistics ("send the form to HR", "your manager is
    // not in on Monday", "if you don't know, ask your manager"). A sentence threatens when one
    // clause names the authority, not as an order to the reader, and another says what was not
    // done or warns of a next time, and the sentence sets a condition or speaks to the reader
    // ("if this isn't paid by Friday, I'll speak to your director"; "next time you overrule
    // me, we'll discuss it with HR"). Without a comma the writer's own word must stand between
    // the failure and the authority ("if it isn't here by Thursday I'll take it to your MD").
    // A question asks the way.
    struct Clause {
        bool authority = false, negator = false, ordered = false, warned = false, spoken = false;
        bool conditional = false, pressed = false;
        bool failedThenSpeaker = false, sameClause = false;
        std::size_t words = 0, orderedAt = 0;
    } clause;
    bool authorityClause = false, conditionClause = false, sameClause = false;
    bool conditional = false, aimed = false;
    for (std::size_t at = 0; at < count; ++at) {
        const Role& role = *roles[at];
        const bool repeat = repeatAt(text, ids, at, count, role);
        conditional = conditional || role.conditional;
        aimed = aimed || role.conditional || role.reader || repeat;
        clause.warned = clause.warned || repeat;
        clause.conditional = clause.conditional || role.conditional;
        clause.pressed = clause.pressed || role.pressure;
        // An imperative opening the clause ("ask your manager", "just tell HR") sends the reader;
        // a verb that the writer follows speaks of the writer ("Wenn nichts kommt, rufe ich
        // beim Chef an": German and Dutch put the verb before the subject after a condition).
        if (role.speaker && clause.orderedAt + 1 == clause.words) clause.ordered = false;
        if (role.order && !clause.authority && !clause.spoken && clause.words < S::orderOpening) {
            clause.ordered = true;
            clause.orderedAt = clause.words;
        }
        clause.spoken = clause.spoken || role.speaker;
        ++clause.words;
        if (role.speaker && clause.negator) clause.failedThenSpeaker = true;
        if (role.authority && !clause.ordered) {
            clause.sameClause = clause.sameClause || (clause.failedThenSpeaker && conditional);
            clause.authority = true;
        }
        clause.negator = clause.negator || role.kind == Role::negator;
        const bool sentenceEnds = at + 1 == count || (marks[at] & endsSentence);
        if (sentenceEnds || (marks[at] & endsClause)) {
            // "If this happens again, I'll go to HR": a pressure word in the condition that
            // comes first ("HR asks whether you'll still file it" asks).
            conditionClause =
                conditionClause ||
                (!clause.authority && (clause.negator || clause.warned ||
                                       (clause.conditional && clause.pressed && !authorityClause)));
            authorityClause = authorityClause || (clause.authority && !clause.negator);
            sameClause = sameClause || clause.sameClause;
            clause = {};
        }
        if (!sentenceEnds) continue;
        if (((authorityClause && conditionClause) || sameClause) && aimed &&
            !(marks[at] & question))
            return true;
        authorityClause = conditionClause = sameClause = conditional = aimed = false;
    }
    return false;
}

}  // namespace tone::analysis
