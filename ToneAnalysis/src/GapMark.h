#pragma once
// Marks of the text between two words of a paragraph, shared by the valence rules.

#include <cstdint>

namespace tone::analysis {

// What the text between two words holds, in one pass over its bytes.
enum GapMark : std::uint8_t {
    endsClause = 1,    // . , ; : ! ? stop negation and intensity
    endsSentence = 2,  // . ; ! ? or an ellipsis end a sentence
    lively = 4,        // ! ? ) or an emoji: the sentence before it is not curt
    question = 8,      // ?
    friendly = 16,     // ) or an emoji
};

}  // namespace tone::analysis
