/*
 * Reads lexicons, which are five term sets under a language code, from JSON files in a folder, and
 * writes them back as JSON values. A language name becomes a path in fileFor, and readFile loads
 * the bytes and tries the quick decoder first. Only when that gives nothing is a whole JSON
 * document built, mainly to word the error. Failures travel up as results, each level adding the
 * key or file it was reading. Lexicon::load and Lexicon::available apply the same steps to the
 * bundled folder.
 */
#include "ToneAnalysis/Lexicon.h"

#include "ListDecoding.h"
#include "ToneCore/Bundle.h"

#include <algorithm>
#include <system_error>

namespace tone {
namespace {

using json = nlohmann::json;

Failure<JsonError> jsonFailure(std::string description) {
    return Failure{JsonError{std::move(description)}};
}

// An array of strings; `what` names the value in the error.
Result<std::vector<std::string>, JsonError> stringArray(const json& value, std::string_view what) {
    if (!value.is_array()) return jsonFailure(std::string(what) + " is not an array");
    std::vector<std::string> out;
    out.reserve(value.size());
    for (const auto& entry : value) {
        if (!entry.is_string()) return jsonFailure(std::string(what) + " holds a non-string entry");
        out.push_back(entry.get<std::string>());
    }
    return out;
}

// An optional member of the object form: missing or null gives an empty list.
Result<std::vector<std::string>, JsonError> optionalList(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::vector<std::string>{};
    return stringArray(*it, std::string("\"") + key + "\"");
}

// Unknown members are ignored, and both lists may be absent, so {} is a valid, empty term set.
Result<TermSet, JsonError> objectForm(const json& json) {
    if (!json.is_object())
        return jsonFailure("a term set is neither an array of strings nor an object");
    auto words = optionalList(json, "words");
    if (!words) return Failure{words.error()};
    auto stems = optionalList(json, "stems");
    if (!stems) return Failure{stems.error()};
    return TermSet{std::move(words).value(), std::move(stems).value()};
}

Result<TermSet, JsonError> termSet(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return jsonFailure(std::string("missing key \"") + key + "\"");
    auto set = TermSet::fromJson(*it);
    // The key goes in front of the inner reason, so a message reads: "insults": "stems" holds a
    // non-string entry.
    if (!set) return jsonFailure(std::string("\"") + key + "\": " + set.error().description);
    return set;
}

LexiconError lexiconError(LexiconError::Kind kind, std::string description) {
    return LexiconError{kind, std::move(description)};
}

}  // namespace

// Writes the object form even for a set that was read from a plain array; fromJson takes both.
json TermSet::toJson() const {
    return json{{"words", words}, {"stems", stems}};
}

Result<TermSet, JsonError> TermSet::fromJson(const json& json) {
    if (json.is_array()) {
        // The short form is an array of whole words with no stems. An array with a non-string
        // entry drops its own error and goes on to objectForm, whose message names both accepted
        // forms.
        if (auto words = stringArray(json, "term set"))
            return TermSet{std::move(words).value(), {}};
    }
    return objectForm(json);
}

json Lexicon::toJson() const {
    return json{{"language", language},
                {"profanity", profanity.toJson()},
                {"insults", insults.toJson()},
                {"absolutes", absolutes.toJson()},
                {"secondPersonAccusations", secondPersonAccusations.toJson()},
                {"passiveAggressive", passiveAggressive.toJson()}};
}

Result<Lexicon, JsonError> Lexicon::fromJson(const json& json) {
    if (!json.is_object()) return jsonFailure("a lexicon is not a JSON object");
    const auto language = json.find("language");
    if (language == json.end()) return jsonFailure("missing key \"language\"");
    if (!language->is_string()) return jsonFailure("\"language\" is not a string");
    Lexicon lexicon;
    lexicon.language = language->get<std::string>();
    const std::pair<const char*, TermSet*> sets[] = {
        {"profanity", &lexicon.profanity},
        {"insults", &lexicon.insults},
        {"absolutes", &lexicon.absolutes},
        {"secondPersonAccusations", &lexicon.secondPersonAccusations},
        {"passiveAggressive", &lexicon.passiveAggressive},
    };
    // All five sets are required, though each may be empty. The first one that fails ends the
    // loop, so the order of the table decides which error is reported.
    for (const auto& [key, target] : sets) {
        auto set = termSet(json, key);
        if (!set) return Failure{set.error()};
        *target = std::move(set).value();
    }
    return lexicon;
}

Result<std::filesystem::path, LexiconError> LexiconFolder::fileFor(
    std::string_view language) const {
    // The name becomes part of a path: a separator would let "../x" leave the folder, and a
    // leading dot would allow "..". The explicit length 3 keeps the NUL in the searched set, as a
    // view made from the bare literal would end before it.
    const bool plain = !language.empty() && language.front() != '.' &&
                       language.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
    if (!plain)
        return Failure{lexiconError(LexiconError::Kind::invalidName,
                                    "not a language code: \"" + std::string(language) + "\"")};
    return folder_ / (std::string(language) + ".json");
}

Result<Lexicon, LexiconError> LexiconFolder::read(std::string_view language) const {
    auto file = fileFor(language);
    if (!file) return Failure{file.error()};
    return readFile(file.value());
}

// Each way of failing has its own kind, so a caller can tell a missing file from one that is
// unreadable, too large or not decodable.
Result<Lexicon, LexiconError> LexiconFolder::readFile(const std::filesystem::path& file) {
    analysis::FileBytes bytes;
    switch (analysis::FileBytes::read(file, maximumFileSize, bytes)) {
        case analysis::FileBytes::Outcome::read:
            break;
        case analysis::FileBytes::Outcome::missing:
            return Failure{lexiconError(LexiconError::Kind::missing, "no file " + file.string())};
        case analysis::FileBytes::Outcome::unreadable:
            return Failure{
                lexiconError(LexiconError::Kind::unreadable, "cannot read " + file.string())};
        case analysis::FileBytes::Outcome::tooLarge: {
            // The size is asked for again just for the message; the overload with an error code
            // does not throw if the file has gone meanwhile.
            std::error_code ec;
            return Failure{lexiconError(LexiconError::Kind::tooLarge,
                                        file.string() + " holds " +
                                            std::to_string(std::filesystem::file_size(file, ec)) +
                                            " bytes")};
        }
    }
    if (auto lexicon = analysis::decodeLexicon(bytes.view())) return std::move(*lexicon);
    // The reason, as the document decoder words it.
    const json parsed = json::parse(bytes.view(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return Failure{
            lexiconError(LexiconError::Kind::undecodable, file.string() + " is not JSON")};
    // Reached when the text is JSON but the quick decoder refused it. Should this decoder accept
    // it after all, its lexicon is returned.
    auto lexicon = Lexicon::fromJson(parsed);
    if (!lexicon)
        return Failure{lexiconError(LexiconError::Kind::undecodable,
                                    file.string() + ": " + lexicon.error().description)};
    return std::move(lexicon).value();
}

// Files that do not load are left out without a word, and a folder that cannot be opened gives an
// empty list. An error midway ends the walk and keeps what was read so far.
std::vector<Lexicon> LexiconFolder::all() const {
    std::vector<Lexicon> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().extension() != ".json") continue;
        if (auto lexicon = readFile(it->path())) out.push_back(std::move(lexicon).value());
    }
    // Directory order is unspecified, so the list is sorted by the language inside each file, not
    // by file name. Two files naming the same language both stay, in the order they were met.
    std::stable_sort(out.begin(), out.end(),
                     [](const Lexicon& a, const Lexicon& b) { return a.language < b.language; });
    return out;
}

const std::filesystem::path& analysisBundle() {
    static const std::filesystem::path path = requireBundle("QuorvelKit_ToneAnalysis.bundle");
    return path;
}

std::filesystem::path bundledLexiconFolder() {
    return analysisBundle() / "Resources" / "Lexicons";
}

// Reads the file anew on each call and drops the reason for a failure.
std::optional<Lexicon> Lexicon::load(std::string_view language) {
    auto lexicon = LexiconFolder(bundledLexiconFolder()).read(language);
    if (!lexicon) return std::nullopt;
    return std::move(lexicon).value();
}

const std::vector<Lexicon>& Lexicon::available() {
    // Read once, at the first call, and kept until the process ends; later changes to the files do
    // not show.
    static const std::vector<Lexicon> lexicons = LexiconFolder(bundledLexiconFolder()).all();
    return lexicons;
}

}  // namespace tone
