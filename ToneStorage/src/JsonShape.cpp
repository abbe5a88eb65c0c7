#include "JsonShape.h"

namespace tone::jsonshape {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// The index just past the string that starts at `start` (its opening quote); the text's end
/// when it is not closed.
std::size_t skipString(std::string_view text, std::size_t start) {
    for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

}  // namespace

std::size_t nestingDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            i = skipString(text, i) - 1;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

std::vector<Member> topLevelMembers(std::string_view text) {
    std::vector<Member> members;
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i == text.size() || text[i] != '{') return members;
    ++i;
    // Inside the object: a key, a colon, then a value that runs to the comma or closing brace
    // at this level.
    while (i < text.size()) {
        while (i < text.size() && (isSpace(text[i]) || text[i] == ',')) ++i;
        if (i == text.size() || text[i] != '"') break;  // the closing brace, or not JSON
        const std::size_t keyStart = i;
        i = skipString(text, i);
        const std::string_view key = text.substr(keyStart, i - keyStart);
        while (i < text.size() && (isSpace(text[i]) || text[i] == ':')) ++i;
        const std::size_t valueStart = i;
        std::size_t valueEnd = i;
        std::size_t depth = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (depth == 0 && (c == ',' || c == '}')) break;
            if (c == '"') {
                i = skipString(text, i) - 1;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if ((c == ']' || c == '}') && depth > 0) {
                --depth;
            }
            if (!isSpace(c)) valueEnd = i + 1;
        }
        members.push_back({key, text.substr(valueStart, valueEnd - valueStart)});
    }
    return members;
}

}  // namespace tone::jsonshape
