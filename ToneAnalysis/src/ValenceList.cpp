// Decoding and encoding of the valence lists the sentiment scorer reads.

#include "ToneAnalysis/Sentiment.h"

#include "ValenceListKeys.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace tone {
namespace {

using json = nlohmann::json;

// The untyped `Failure` converts to whichever `Result` the caller returns, so one helper serves
// maps, lists and the whole valence list.
Failure<JsonError> failure(std::string description) {
    return Failure{JsonError{std::move(description)}};
}

// Stops at the first bad entry and returns only the error, so a caller never sees a partly filled
// map.
Result<std::map<std::string, double>, JsonError> valences(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return failure(std::string("missing key \"") + key + "\"");
    if (!it->is_object()) return failure(std::string("\"") + key + "\" is not an object");
    std::map<std::string, double> out;
    for (const auto& [word, value] : it->items()) {
        // The type test comes first because `get<double>()` throws on a string or null. The finite
        // test is needed because `std::clamp` would let a NaN through.
        if (!value.is_number() || !std::isfinite(value.get<double>()))
            return failure("the valence of \"" + word + "\" is not a number");
        // Out-of-range numbers are pulled in, not rejected: -3.5 is stored as -1.0, while 0.4
        // stays as it is.
        out[word] = std::clamp(value.get<double>(), -1.0, 1.0);
    }
    return out;
}

// Keeps the array's order and any duplicates; an empty array gives an empty list, not an error.
Result<std::vector<std::string>, JsonError> wordList(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return failure(std::string("missing key \"") + key + "\"");
    if (!it->is_array()) return failure(std::string("\"") + key + "\" is not an array");
    std::vector<std::string> out;
    for (const auto& entry : *it) {
        if (!entry.is_string())
            return failure(std::string("\"") + key + "\" holds a non-string entry");
        out.push_back(entry.get<std::string>());
    }
    return out;
}

// Reads an optional valence map into `into`; false (with the error in `error`) when it fails.
bool optionalValences(const json& object, const char* key, std::map<std::string, double>& into,
                      std::optional<JsonError>& error) {
    // Only an absent key counts as optional. A key present with null goes on to `valences` and
    // fails as not an object.
    if (!object.contains(key)) return true;
    auto read = valences(object, key);
    if (!read) {
        error = read.error();
        return false;
    }
    // Replaces the whole map, and only after every entry has been read, so a failure leaves `into`
    // as it was.
    into = std::move(read).value();
    return true;
}

}  // namespace

// Writes every key even when its member is empty. The word-list keys are spelled out here, not
// taken from `valencekeys::wordLists`, so a key added to that table must be added here too.
json ValenceList::toJson() const {
    return json{{"language", language},
                {"words", words},
                {"stems", stems},
                {"negators", negators},
                {"intensifiers", intensifiers},
                {"contrasts", contrasts},
                {"curt", curt},
                {"phrases", phrases},
                {"pressure", pressure},
                {"conditionals", conditionals},
                {"directives", directives},
                {"pointers", pointers},
                {"interrogatives", interrogatives},
                {"rhetorical", rhetorical},
                {"probing", probing},
                {"orders", orders},
                {"reader", reader},
                {"speaker", speaker},
                {"deadlines", deadlines},
                {"softeners", softeners},
                {"authorities", authorities},
                {"repeats", repeats},
                {"things", things}};
}

// Requires "language", "words", "stems" and "negators", and reports the first problem met. Unknown
// keys are ignored.
Result<ValenceList, JsonError> ValenceList::fromJson(const json& json) {
    if (!json.is_object()) return failure("a valence list is not a JSON object");
    const auto language = json.find("language");
    if (language == json.end()) return failure("missing key \"language\"");
    if (!language->is_string()) return failure("\"language\" is not a string");
    auto words = valences(json, "words");
    // The error is wrapped again because a `Result` of a map is a different type from the one
    // returned here.
    if (!words) return Failure{words.error()};
    auto stems = valences(json, "stems");
    if (!stems) return Failure{stems.error()};
    auto negatorWords = wordList(json, "negators");
    if (!negatorWords) return Failure{negatorWords.error()};
    ValenceList list{language->get<std::string>(), std::move(words).value(),
                     std::move(stems).value(), std::move(negatorWords).value()};
    std::optional<JsonError> error;
    // The chain stops at the first failure, and a false return always sets `error`, so it holds a
    // value when dereferenced below.
    if (!optionalValences(json, "intensifiers", list.intensifiers, error) ||
        !optionalValences(json, "curt", list.curt, error) ||
        !optionalValences(json, "phrases", list.phrases, error) ||
        !optionalValences(json, "directives", list.directives, error))
        return Failure{*error};
    // "negators", the first, is required and read above.
    for (const auto& [key, member] : std::span(valencekeys::wordLists).subspan(1)) {
        // `wordList` treats a missing key as an error, so absent optional lists are skipped first
        // and keep their defaults.
        if (!json.contains(key)) continue;
        auto read = wordList(json, key);
        if (!read) return Failure{read.error()};
        // `member` is a pointer to member: for "contrasts" this assigns `list.contrasts`.
        list.*member = std::move(read).value();
    }
    return list;
}

}  // namespace tone
