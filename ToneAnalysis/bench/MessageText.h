#pragma once
// The message files of the evaluation set and the verdict dump write a line break inside a
// message as the two characters "\n": the message's text with those turned back.

#include <string>
#include <string_view>

namespace tone::bench {

inline std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace tone::bench
