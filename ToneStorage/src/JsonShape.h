#pragma once
// Two looks at a JSON text beside the JSON library: how deeply it nests, and where the
// members of a top-level object lie in it. Both walk the text once, without recursion,
// skipping strings with their escapes. The text is not validated: on text that is not JSON
// the answers mean nothing but are safe (the library's parse then rejects the text).

#include <cstddef>
#include <string_view>
#include <vector>

namespace tone::jsonshape {

/// The deepest nesting of arrays and objects in the text (0 for a plain value). Counting
/// stops once it passes `limit`, so the answer is at most limit + 1.
std::size_t nestingDepth(std::string_view text, std::size_t limit);

struct Member {
    std::string_view key;    // the key as written: quotes and escapes included
    std::string_view value;  // the value as written, without the white space around it
};

/// The members of the top-level object, in their order in the text (a repeated key appears
/// each time). Empty when the text is no object.
std::vector<Member> topLevelMembers(std::string_view text);

}  // namespace tone::jsonshape
