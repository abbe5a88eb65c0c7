// The valence rules that match listed phrases of time and warning: deadlines, and threats to
// take a matter to someone in authority.

#include "GapMark.h"
#include "ValenceTable.h"

namespace tone::analysis {

using S = ValenceSentimentScorer;
using Role = ValenceTable::Role;

namespace {

// Whether one of `phrases` stands at word `at`; a word "0" stands for any number.
bool listedPhraseAt(const std::vector<std::vector<std::string>>& phrases, const TokenList& text,
                    std::size_t at, std::size_t count) {
    for (const auto& phrase : phrases) {
        if (at + phrase.size() > count) continue;
        bool match = true;
        for (std::size_t i = 0; match && i < phrase.size(); ++i) {
            const std::string_view word = text.word(at + i);
            match =
                phrase[i] == "0" ? word.front() >= '0' && word.front() <= '9' : word == phrase[i];
        }
        if (match) return true;
    }
    return false;
}

}  // namespace

bool ValenceTable::deadlineAt(const TokenList& text, std::size_t at, std::size_t count,
                              const Role& role) const {
    return role.deadline || listedPhraseAt(deadlinePhrases_, text, at, count);
}

bool ValenceTable::repeatAt(const TokenList& text, std::size_t at, std::size_t count,
                            const Role& role) const {
    return role.repeat || listedPhraseAt(repeatPhrases_, text, at, count);
}

bool ValenceTable::escalation(const TokenList& text, std::size_t count,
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
        const bool repeat = repeatAt(text, at, count, role);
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
