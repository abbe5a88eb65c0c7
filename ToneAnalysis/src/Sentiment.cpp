#include "ToneAnalysis/Sentiment.h"

#include "PrefixTrie.h"
#include "TextScan.h"
#include "ToneAnalysis/Lexicon.h"
#include "ToneCore/Text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <limits>

namespace tone {
namespace {

using json = nlohmann::json;

Failure<JsonError> failure(std::string description) {
    return Failure{JsonError{std::move(description)}};
}

Result<std::map<std::string, double>, JsonError> valences(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return failure(std::string("missing key \"") + key + "\"");
    if (!it->is_object()) return failure(std::string("\"") + key + "\" is not an object");
    std::map<std::string, double> out;
    for (const auto& [word, value] : it->items()) {
        if (!value.is_number() || !std::isfinite(value.get<double>()))
            return failure("the valence of \"" + word + "\" is not a number");
        out[word] = std::clamp(value.get<double>(), -1.0, 1.0);
    }
    return out;
}

Result<std::vector<std::string>, JsonError> negatorList(const json& object) {
    const auto it = object.find("negators");
    if (it == object.end()) return failure("missing key \"negators\"");
    if (!it->is_array()) return failure("\"negators\" is not an array");
    std::vector<std::string> out;
    for (const auto& entry : *it) {
        if (!entry.is_string()) return failure("\"negators\" holds a non-string entry");
        out.push_back(entry.get<std::string>());
    }
    return out;
}

// The one word an entry spells, lower-cased and normalised; none for phrases and blanks.
std::optional<std::string> singleWord(std::string_view entry) {
    const analysis::TokenList list = analysis::tokenize(tone::text::validUtf8(entry));
    if (list.size() != 1) return std::nullopt;
    return std::string(list.word(0));
}

struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// A word's valence, or (as NaN) that it is a negator; one map so each word is looked up once.
using WordMap = std::unordered_map<std::string, double, Hash, std::equal_to<>>;
constexpr double negatorMark = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// One language's lists (or all of them together), compiled for lookup.
struct ValenceSentimentScorer::Table {
    WordMap words;
    std::vector<double> stemValues;
    analysis::PrefixTrie stems;

    void add(const ValenceList& list) {
        for (const auto& [entry, value] : list.words)
            if (auto word = singleWord(entry)) words.emplace(*word, value);
        for (const auto& [entry, value] : list.stems)
            if (auto word = singleWord(entry)) {
                stems.insert(*word, std::uint32_t(stemValues.size()));
                stemValues.push_back(value);
            }
        for (const auto& entry : list.negators)
            if (auto word = singleWord(entry)) words.emplace(*word, negatorMark);
    }

    // A word's valence (NaN for a negator): the whole word, else its longest listed beginning.
    std::optional<double> valence(const analysis::TokenList& text, std::size_t at) const {
        const std::string_view word = text.word(at);
        if (const auto it = words.find(word); it != words.end()) return it->second;
        std::optional<double> found;
        stems.eachPrefix(word, [&](std::size_t length, const std::vector<std::uint32_t>& ids) {
            if (text.boundaryAt(at, length)) found = stemValues[ids.front()];
        });
        return found;
    }

    // The score of the first `count` words.
    double score(const analysis::TokenList& text, std::size_t count) const {
        double sum = 0;
        std::size_t sinceNegator = negationReach + 1;
        for (std::size_t at = 0; at < count; ++at) {
            const auto value = valence(text, at);
            if (value && std::isnan(*value)) {
                sinceNegator = 0;
                continue;
            }
            ++sinceNegator;
            if (value) sum += sinceNegator <= negationReach ? *value * negatedFactor : *value;
        }
        return sum / std::sqrt(sum * sum + squash);
    }
};

json ValenceList::toJson() const {
    return json{{"language", language}, {"words", words}, {"stems", stems}, {"negators", negators}};
}

Result<ValenceList, JsonError> ValenceList::fromJson(const json& json) {
    if (!json.is_object()) return failure("a valence list is not a JSON object");
    const auto language = json.find("language");
    if (language == json.end()) return failure("missing key \"language\"");
    if (!language->is_string()) return failure("\"language\" is not a string");
    auto words = valences(json, "words");
    if (!words) return Failure{words.error()};
    auto stems = valences(json, "stems");
    if (!stems) return Failure{stems.error()};
    auto negatorWords = negatorList(json);
    if (!negatorWords) return Failure{negatorWords.error()};
    return ValenceList{language->get<std::string>(), std::move(words).value(),
                       std::move(stems).value(), std::move(negatorWords).value()};
}

ValenceSentimentScorer::ValenceSentimentScorer(const std::vector<ValenceList>& lists)
    : combined_(std::make_unique<Table>()) {
    for (const auto& list : lists) {
        auto& table = byLanguage_[list.language];
        if (table) continue;
        table = std::make_unique<Table>();
        table->add(list);
        combined_->add(list);
    }
}

ValenceSentimentScorer::~ValenceSentimentScorer() = default;

std::vector<ValenceList> ValenceSentimentScorer::readFolder(const std::filesystem::path& folder) {
    std::vector<ValenceList> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() != ".json" || !it->is_regular_file(ec) ||
            it->file_size(ec) > LexiconFolder::maximumFileSize)
            continue;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (!in && !in.eof()) continue;
        const json parsed = json::parse(bytes, nullptr, false);
        if (auto list = ValenceList::fromJson(parsed)) out.push_back(std::move(list).value());
    }
    std::sort(out.begin(), out.end(),
              [](const ValenceList& a, const ValenceList& b) { return a.language < b.language; });
    return out;
}

std::shared_ptr<const ValenceSentimentScorer> ValenceSentimentScorer::bundled() {
    static const auto scorer = std::make_shared<const ValenceSentimentScorer>(
        readFolder(analysisBundle() / "Resources" / "Sentiment"));
    return scorer;
}

const ValenceSentimentScorer::Table& ValenceSentimentScorer::tableFor(
    std::string_view languageHint) const {
    const auto it = byLanguage_.find(languageHint);
    return it != byLanguage_.end() ? *it->second : *combined_;
}

std::optional<double> ValenceSentimentScorer::firstParagraphScore(
    std::string_view text, std::string_view languageHint) const {
    const auto words = analysis::tokenize(firstParagraph(text));
    return tableFor(languageHint).score(words, words.size());
}

std::optional<double> ValenceSentimentScorer::firstParagraphScore(
    std::string_view, const analysis::TokenList& words, std::string_view languageHint) const {
    // Lower-casing and normalising keep line breaks, so the paragraph ends at the same break
    // in the analyzer's text; its words are those that begin before it.
    const std::size_t end = firstParagraph(words.text).size();
    std::size_t count = 0;
    while (count < words.size() && words.spans[count].begin < end) ++count;
    return tableFor(languageHint).score(words, count);
}

std::string_view firstParagraph(std::string_view text) {
    // Line breaks are single code points whose UTF-8 bytes never occur inside another
    // character, so a byte search finds them.
    static constexpr std::string_view breaks[] = {"\n", "\r", "\v", "\f", "\xC2\x85",
                                                  "\xE2\x80\xA8", "\xE2\x80\xA9"};
    std::size_t end = text.size();
    for (std::string_view mark : breaks) end = std::min(end, text.substr(0, end).find(mark));
    return text.substr(0, end);
}

}  // namespace tone
