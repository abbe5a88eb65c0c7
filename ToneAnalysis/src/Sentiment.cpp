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

// What a listed word does in a paragraph.
struct WordRole {
    enum Kind : std::uint8_t { valence, negator, intensifier, contrast };
    Kind kind = valence;
    double value = 0;  // the valence, or the intensity of an intensifier
};
// One map so each word is looked up once.
using WordMap = std::unordered_map<std::string, WordRole, Hash, std::equal_to<>>;

// True when the text between two words ends a clause, so negation and intensity stop there.
bool endsClause(std::string_view between) {
    return between.find_first_of(".,;:!?") != std::string_view::npos;
}

// A word in capitals needs two upper-case letters in a row; most texts have none, and this
// look at code points is much cheaper than walking grapheme clusters.
bool mayHoldCapitalWord(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = std::int32_t(text.size());
    bool previousUpper = false;
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        const bool upper = c >= 0 && (analysis::characterFlags(char32_t(c)) & analysis::uppercase);
        if (upper && previousUpper) return true;
        previousUpper = upper;
    }
    return false;
}

// Per word of the paragraph: written in capitals (two letters or more, all upper-case) while
// some other word is not. Empty when no word is, or when every word with letters is.
std::vector<bool> capitalWords(std::string_view paragraph) {
    if (!mayHoldCapitalWord(paragraph)) return {};
    std::vector<bool> out;
    std::size_t letters = 0, upper = 0;
    bool inWord = false, someCapital = false, someLower = false;
    const auto endWord = [&] {
        const bool capital = letters >= 2 && upper == letters;
        out.push_back(capital);
        someCapital = someCapital || capital;
        someLower = someLower || (letters > 0 && upper < letters);
        letters = upper = 0;
    };
    analysis::eachGrapheme(paragraph, [&](const analysis::Grapheme& g) {
        if (!analysis::isWordCharacter(g.first)) {
            if (inWord) endWord();
            inWord = false;
            return;
        }
        inWord = true;
        if (!analysis::isLetter(g.first)) return;
        ++letters;
        if (analysis::isUppercaseGrapheme(paragraph.substr(g.begin, g.end - g.begin), g.first))
            ++upper;
    });
    if (inWord) endWord();
    if (!someCapital || !someLower) return {};
    return out;
}

double exclamationBoost(std::string_view paragraph, double sum) {
    if (sum == 0) return 0;
    const auto marks =
        std::min<std::size_t>(std::size_t(std::count(paragraph.begin(), paragraph.end(), '!')),
                              ValenceSentimentScorer::exclamationLimit);
    return std::copysign(double(marks) * ValenceSentimentScorer::exclamationStep, sum);
}

}  // namespace

// One language's lists (or all of them together), compiled for lookup.
struct ValenceSentimentScorer::Table {
    WordMap words;
    std::vector<double> stemValues;
    analysis::PrefixTrie stems;

    void add(const ValenceList& list) {
        for (const auto& [entry, value] : list.words)
            if (auto word = singleWord(entry))
                words.emplace(*word, WordRole{WordRole::valence, value});
        for (const auto& [entry, value] : list.stems)
            if (auto word = singleWord(entry)) {
                stems.insert(*word, std::uint32_t(stemValues.size()));
                stemValues.push_back(value);
            }
        for (const auto& entry : list.negators)
            if (auto word = singleWord(entry)) words.emplace(*word, WordRole{WordRole::negator, 0});
        for (const auto& [entry, value] : list.intensifiers)
            if (auto word = singleWord(entry))
                words.emplace(*word, WordRole{WordRole::intensifier, value});
        for (const auto& entry : list.contrasts)
            if (auto word = singleWord(entry))
                words.emplace(*word, WordRole{WordRole::contrast, 0});
    }

    // A word's role: the whole word, else its longest listed beginning as a valence.
    std::optional<WordRole> role(const analysis::TokenList& text, std::size_t at) const {
        const std::string_view word = text.word(at);
        if (const auto it = words.find(word); it != words.end()) return it->second;
        std::optional<WordRole> found;
        stems.eachPrefix(word, [&](std::size_t length, const std::vector<std::uint32_t>& ids) {
            if (text.boundaryAt(at, length))
                found = WordRole{WordRole::valence, stemValues[ids.front()]};
        });
        return found;
    }

    // The summed valence of the first `count` words; `capitals` marks emphasised words.
    double sum(const analysis::TokenList& text, std::size_t count,
               const std::vector<bool>& capitals) const {
        double before = 0, after = 0;  // around the last contrast word
        bool contrasted = false;
        std::size_t sinceNegator = negationReach + 1, sinceIntensifier = intensifierReach + 1;
        double intensity = 0;
        // One bare refusal per paragraph: counted at a negator, taken back when that negator
        // turns a valence word around, kept once the negator is out of reach.
        bool refused = false, refusalOpen = false;
        for (std::size_t at = 0; at < count; ++at) {
            if (at > 0) {
                const std::size_t end = text.spans[at - 1].begin + text.spans[at - 1].size;
                if (endsClause(std::string_view(text.text).substr(end, text.spans[at].begin - end)))
                    sinceNegator = sinceIntensifier = negationReach + intensifierReach + 2;
            }
            const auto found = role(text, at);
            ++sinceNegator;
            ++sinceIntensifier;
            if (sinceNegator > negationReach) refusalOpen = false;
            if (!found) continue;
            switch (found->kind) {
                case WordRole::negator:
                    sinceNegator = 0;
                    if (!refused) {
                        after += refusalValence;
                        refused = refusalOpen = true;
                    }
                    continue;
                case WordRole::intensifier:
                    intensity = found->value;
                    sinceIntensifier = 0;
                    continue;
                case WordRole::contrast:
                    before += after;
                    after = 0;
                    refusalOpen = false;
                    contrasted = true;
                    continue;
                case WordRole::valence:
                    break;
            }
            double value = found->value;
            if (sinceIntensifier <= intensifierReach) value *= std::max(0.0, 1.0 + intensity);
            if (at < capitals.size() && capitals[at]) value *= capitalsFactor;
            if (sinceNegator <= negationReach && value > 0) {
                value *= negatedPositive;  // "not good": the negator has done its work
                if (refusalOpen) {
                    after -= refusalValence;
                    refused = refusalOpen = false;
                }
            } else if (sinceNegator <= negationReach) {
                value = 0;  // "no worries", "not your fault": only the refusal remains
                refusalOpen = false;
            }
            after += value;
            sinceIntensifier = intensifierReach + 1;
        }
        return contrasted ? before * beforeContrast + after * afterContrast : after;
    }

    // The score of the first `count` words of `text`, whose original spelling is `paragraph`.
    double score(const analysis::TokenList& text, std::size_t count,
                 std::string_view paragraph) const {
        std::vector<bool> capitals = capitalWords(paragraph);
        if (capitals.size() != count) capitals.clear();  // spelled differently: no emphasis
        double total = sum(text, count, capitals);
        total += exclamationBoost(paragraph, total);
        return total / std::sqrt(total * total + squash);
    }
};

json ValenceList::toJson() const {
    return json{{"language", language},
                {"words", words},
                {"stems", stems},
                {"negators", negators},
                {"intensifiers", intensifiers},
                {"contrasts", contrasts}};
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
    auto negatorWords = wordList(json, "negators");
    if (!negatorWords) return Failure{negatorWords.error()};
    ValenceList list{language->get<std::string>(), std::move(words).value(),
                     std::move(stems).value(), std::move(negatorWords).value()};
    if (json.contains("intensifiers")) {
        auto intensities = valences(json, "intensifiers");
        if (!intensities) return Failure{intensities.error()};
        list.intensifiers = std::move(intensities).value();
    }
    if (json.contains("contrasts")) {
        auto contrastWords = wordList(json, "contrasts");
        if (!contrastWords) return Failure{contrastWords.error()};
        list.contrasts = std::move(contrastWords).value();
    }
    return list;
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
    const std::string_view paragraph = firstParagraph(text);
    const auto words = analysis::tokenize(paragraph);
    return tableFor(languageHint).score(words, words.size(), paragraph);
}

std::optional<double> ValenceSentimentScorer::firstParagraphScore(
    std::string_view text, const analysis::TokenList& words, std::string_view languageHint) const {
    // Lower-casing and normalising keep line breaks, so the paragraph ends at the same break
    // in the analyzer's text; its words are those that begin before it.
    const std::size_t end = firstParagraph(words.text).size();
    std::size_t count = 0;
    while (count < words.size() && words.spans[count].begin < end) ++count;
    return tableFor(languageHint).score(words, count, firstParagraph(text));
}

std::string_view firstParagraph(std::string_view text) {
    // Line breaks are single code points whose UTF-8 bytes never occur inside another
    // character, so a byte search finds them.
    static constexpr std::string_view breaks[] = {"\n",       "\r",           "\v",          "\f",
                                                  "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
    std::size_t end = text.size();
    for (std::string_view mark : breaks) end = std::min(end, text.substr(0, end).find(mark));
    return text.substr(0, end);
}

}  // namespace tone
