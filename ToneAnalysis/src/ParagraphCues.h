#pragma once
// What a paragraph shows besides its words: words in capitals, "!" and laughing, smiling or
// celebrating faces.

#include <string_view>
#include <vector>

namespace tone::analysis {

/// Per word of the paragraph: written in capitals (two letters or more, all upper-case) while
/// some other word is not. Empty when no word is, or when every word with letters is.
std::vector<bool> capitalWords(std::string_view paragraph);

/// What the paragraph's "!" add to the magnitude of a valence sum.
double exclamationBoost(std::string_view paragraph, double sum);

/// Whether the paragraph holds a laughing or smiling face or a celebrating emoji.
bool holdsSmile(std::string_view paragraph);

}  // namespace tone::analysis
