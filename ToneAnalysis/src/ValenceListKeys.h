#pragma once
// The keys of a valence list file that hold lists of words, and the member each fills: one
// table for both readers of the file (the document decoder and the strict compact reader), so
// that a key added to the format reaches both.

#include "ToneAnalysis/Sentiment.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tone::valencekeys {

using WordListKey = std::pair<const char*, std::vector<std::string> ValenceList::*>;

/// "negators" first: it is the one required among them.
inline constexpr std::array<WordListKey, 16> wordLists{{
    {"negators", &ValenceList::negators},
    {"contrasts", &ValenceList::contrasts},
    {"pressure", &ValenceList::pressure},
    {"pointers", &ValenceList::pointers},
    {"conditionals", &ValenceList::conditionals},
    {"interrogatives", &ValenceList::interrogatives},
    {"rhetorical", &ValenceList::rhetorical},
    {"probing", &ValenceList::probing},
    {"orders", &ValenceList::orders},
    {"reader", &ValenceList::reader},
    {"speaker", &ValenceList::speaker},
    {"deadlines", &ValenceList::deadlines},
    {"softeners", &ValenceList::softeners},
    {"authorities", &ValenceList::authorities},
    {"repeats", &ValenceList::repeats},
    {"things", &ValenceList::things},
}};

}  // namespace tone::valencekeys
