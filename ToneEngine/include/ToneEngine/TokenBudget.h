#pragma once
// The local model's input limit in user-perceived characters, and the output cap that the
// HTTP providers send with every rewrite.

#include <optional>
#include <set>
#include <string>

namespace tone {

struct TokenBudget {
    TokenBudget() = delete;

    static constexpr int maxOutputTokens = 4096;
    static constexpr int denseScriptLimit = 1848;
    static constexpr int defaultLimit = 6468;

    /// Base codes of the scripts that need about one token per character.
    static const std::set<std::string>& denseScriptBases();

    /// 1848 for an unknown language or a dense-script base code, 6468 otherwise.
    static int characterLimit(const std::optional<std::string>& language);
};

}  // namespace tone
