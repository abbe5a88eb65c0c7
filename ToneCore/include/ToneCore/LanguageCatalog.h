#pragma once
// Every language the program offers as a target, the search behind the language picker, and the
// user's system languages as language codes.

#include "ToneCore/Tone.h"

#include <string>
#include <string_view>
#include <vector>

namespace tone {

namespace LanguageCatalog {

/// Every ISO 639 language that ICU can name in English, sorted by English name. Computed once
/// (thread-safely) and kept for the life of the process.
const std::vector<LanguageCode>& all();

/// The languages matching `query` for the language picker.
/// - Languages whose base is the base of an `excluding` language are never listed.
/// - A query of only spaces and tabs is empty: the bases of `preferring` (those in the catalogue
///   and not excluded, each once) come first, then every other language in catalogue order.
/// - Otherwise, with the query folded (case and accents ignored): languages whose code equals it,
///   then those whose code, English name or native name (or a word of one) begins with it, then
///   those where it appears anywhere; each group in catalogue order.
std::vector<LanguageCode> search(std::string_view query, const std::vector<LanguageCode>& excluding,
                                 const std::vector<LanguageCode>& preferring);

}  // namespace LanguageCatalog

namespace LanguageSeed {

/// The user's languages from the system's preferred languages (such as "de-CH") followed by the
/// keyboard input sources' languages: the base of each, lower-cased, each once, in that order;
/// "en" alone when none is left.
std::vector<LanguageCode> languages(const std::vector<std::string>& preferred,
                                    const std::vector<std::string>& inputSources);

}  // namespace LanguageSeed

}  // namespace tone
