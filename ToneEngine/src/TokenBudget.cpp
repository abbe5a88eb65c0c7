/*
 * Chooses a character limit from the language of a text, with a separate limit for Japanese,
 * Chinese, Korean and Cantonese.
 */
#include "ToneEngine/TokenBudget.h"

#include "ToneCore/Tone.h"

namespace tone {

const std::set<std::string>& TokenBudget::denseScriptBases() {
    static const std::set<std::string> bases{"ja", "zh", "ko", "yue"};
    return bases;
}

int TokenBudget::characterLimit(const std::optional<std::string>& language) {
    // An unknown language gets the dense-script limit, not the default one.
    if (!language) return denseScriptLimit;
    return denseScriptBases().contains(LanguageCode(*language).base()) ? denseScriptLimit : defaultLimit;
}

}  // namespace tone
