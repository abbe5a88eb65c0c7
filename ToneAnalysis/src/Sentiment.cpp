#include "ToneAnalysis/Sentiment.h"

#include "CompiledLists.h"
#include "ListDecoding.h"
#include "TextScan.h"
#include "ToneAnalysis/Lexicon.h"
#include "ValenceTable.h"

#include <algorithm>

namespace tone {

using json = nlohmann::json;

namespace {

// The list of one "<code>.json" file; none when it is not there, too large or does not decode.
std::optional<ValenceList> readList(const std::filesystem::path& path) {
    analysis::FileBytes bytes;
    if (analysis::FileBytes::read(path, LexiconFolder::maximumFileSize, bytes) !=
        analysis::FileBytes::Outcome::read)
        return std::nullopt;
    return analysis::decodeValenceList(bytes.view());
}

// The table of all lists together. Words that address the reader in one language are other
// words in another (Dutch "je" is French "I"), so the lists taken together do not know the
// reader.
void addCombined(analysis::ValenceTable::Builder& combined, const ValenceList& list) {
    combined.add(list, analysis::ValenceTable::Addressing::ignored);
}

std::shared_ptr<const analysis::ValenceTable> tableOf(const ValenceList& list) {
    analysis::ValenceTable::Builder builder;
    builder.add(list, analysis::ValenceTable::Addressing::known);
    return builder.build();
}

}  // namespace

ValenceSentimentScorer::ValenceSentimentScorer(const std::vector<ValenceList>& lists) {
    analysis::ValenceTable::Builder combined;
    for (const auto& list : lists) {
        auto& table = byLanguage_[list.language];
        if (table) continue;
        table = tableOf(list);
        addCombined(combined, list);
    }
    combined_ = combined.build();
}

ValenceSentimentScorer::ValenceSentimentScorer(std::filesystem::path folder)
    : folder_(std::move(folder)) {}

ValenceSentimentScorer::~ValenceSentimentScorer() = default;

std::vector<ValenceList> ValenceSentimentScorer::readFolder(const std::filesystem::path& folder) {
    std::vector<ValenceList> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().extension() == ".json")
            if (auto list = readList(it->path())) out.push_back(std::move(*list));
    std::sort(out.begin(), out.end(),
              [](const ValenceList& a, const ValenceList& b) { return a.language < b.language; });
    return out;
}

std::shared_ptr<const ValenceSentimentScorer> ValenceSentimentScorer::bundled() {
    static const auto scorer = std::make_shared<const ValenceSentimentScorer>(
        analysisBundle() / "Resources" / "Sentiment");
    return scorer;
}

const analysis::ValenceTable& ValenceSentimentScorer::tableFor(
    std::string_view languageHint) const {
    // Tables are only ever added, never replaced, so a reference stays valid once unlocked.
    const std::lock_guard lock(mutex_);
    auto it = byLanguage_.find(languageHint);
    if (it == byLanguage_.end() && folder_) {
        std::shared_ptr<const analysis::ValenceTable> table;
        // Only a plain code names a file: a hint never reaches outside the folder.
        if (const auto file = LexiconFolder(*folder_).fileFor(languageHint)) {
            if (auto compiled = compiledTable(&file.value(), languageHint))
                table = std::move(compiled);
            else if (auto list = readList(file.value()); list && list->language == languageHint)
                table = tableOf(*list);
        }
        it = byLanguage_.emplace(std::string(languageHint), std::move(table)).first;
    }
    if (it != byLanguage_.end() && it->second) return *it->second;
    if (!combined_) {
        auto compiled = compiledTable(nullptr, "");
        if (!compiled) {
            analysis::ValenceTable::Builder combined;
            for (const auto& list : readFolder(*folder_)) addCombined(combined, list);
            compiled = combined.build();
        }
        combined_ = std::move(compiled);
    }
    return *combined_;
}

std::shared_ptr<const analysis::ValenceTable> ValenceSentimentScorer::compiledTable(
    const std::filesystem::path* file, std::string_view language) const {
    using Kind = analysis::CompiledLists::Kind;
    if (!compiledOpened_) {
        compiled_ = analysis::CompiledLists::open(*folder_);
        compiledOpened_ = true;
    }
    if (!compiled_) return nullptr;
    const auto* item = file ? compiled_->find(Kind::valence, file->filename().string())
                            : compiled_->find(Kind::combined, "");
    if (!item) return nullptr;
    if (file ? item->language != language || item->sources.size() != 1 ||
                   analysis::digestFile(*file) != item->sources[0].second
             : item->sources != analysis::digestFolder(*folder_))
        return nullptr;
    return compiled_->read<analysis::ValenceTable>(*item);
}

std::optional<double> ValenceSentimentScorer::firstParagraphScore(
    std::string_view text, std::string_view languageHint) const {
    const std::string_view paragraph = firstParagraph(text);
    const auto words = analysis::tokenize(paragraph);
    return tableFor(languageHint).score(words, words.size(), paragraph);
}

std::optional<double> ValenceSentimentScorer::firstParagraphScore(
    std::string_view text, const analysis::TokenList& words, std::string_view languageHint) const {
    // Lower-casing and normalising keep line breaks and make none, so the paragraph ends at the
    // same break in the analyzer's text, and a text of one paragraph (most) is one there too;
    // its words are those that begin before it.
    const std::string_view paragraph = firstParagraph(text);
    std::size_t count = words.size();
    if (paragraph.size() < text.size()) {
        const std::size_t end = firstParagraph(words.text).size();
        count = 0;
        while (count < words.size() && words.spans[count].begin < end) ++count;
    }
    return tableFor(languageHint).score(words, count, paragraph);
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
