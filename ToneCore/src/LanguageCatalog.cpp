/*
 * Builds a catalogue of the languages ICU can name in English, answers searches over it, and
 * derives a starting language list from preferred and input-source identifiers. The catalogue is
 * built on first use, and the search index and code set are derived from it once and then shared
 * by later calls. A search drops excluded languages, then either lists preferred ones first for a
 * blank query or ranks the matches for a typed one. Exclusion and preference go by base code, so
 * "en-GB" stands for "en".
 */
#include "ToneCore/LanguageCatalog.h"

#include "ToneCore/Text.h"

#include <unicode/locid.h>

#include <algorithm>
#include <array>
#include <unordered_set>

namespace tone {
namespace {

struct Entry {
    LanguageCode code;
    /// The folded code, English name and native name, in this order.
    std::array<std::string, 3> fields;
};

std::vector<LanguageCode> makeCatalogue() {
    struct Named {
        LanguageCode code;
        std::string englishName;
    };
    std::vector<Named> named;
    std::unordered_set<std::string> taken;
    for (const char* const* iso = icu::Locale::getISOLanguages(); iso && *iso; ++iso) {
        LanguageCode code(*iso);
        std::string englishName = code.englishName();
        // englishName falls back to the raw code when ICU has no name, so equality here marks an
        // unnamed language to leave out. The insert also drops a code that is listed twice.
        if (englishName == code.rawValue() || !taken.insert(code.rawValue()).second) continue;
        named.push_back({std::move(code), std::move(englishName)});
    }
    // UTF-8 byte order is Unicode scalar order, and std::string compares bytes as unsigned.
    std::stable_sort(named.begin(), named.end(),
                     [](const Named& a, const Named& b) { return a.englishName < b.englishName; });
    std::vector<LanguageCode> codes;
    codes.reserve(named.size());
    for (auto& entry : named) codes.push_back(std::move(entry.code));
    return codes;
}

// The fields are folded once here, and a query must go through the same folding to match them. The
// vector is not changed after it is built, which keeps the Entry pointers collected by search
// valid.
const std::vector<Entry>& searchIndex() {
    static const std::vector<Entry> index = [] {
        std::vector<Entry> entries;
        for (const auto& code : LanguageCatalog::all())
            entries.push_back({code,
                               {text::folded(code.rawValue()), text::folded(code.englishName()),
                                text::folded(code.nativeName())}});
        return entries;
    }();
    return index;
}

const std::unordered_set<std::string>& catalogueCodes() {
    static const std::unordered_set<std::string> codes = [] {
        std::unordered_set<std::string> set;
        for (const auto& code : LanguageCatalog::all()) set.insert(code.rawValue());
        return set;
    }();
    return codes;
}

std::unordered_set<std::string> basesOf(const std::vector<LanguageCode>& languages) {
    std::unordered_set<std::string> bases;
    for (const auto& language : languages) bases.insert(language.base());
    return bases;
}

bool anyWordStartsWith(const std::string& field, const std::string& query) {
    std::size_t start = 0;
    while (start <= field.size()) {
        // With no further space, find gives npos and min turns it into the field's end, so the
        // last word is tested too. For "scottish gaelic" and "gae", the first pass tests
        // characters 0 to 7, and the second starts at 9 and matches.
        const std::size_t end = std::min(field.find(' ', start), field.size());
        if (end > start && std::string_view(field).substr(start, end - start).starts_with(query))
            return true;
        start = end + 1;
    }
    return false;
}

bool prefixMatch(const Entry& entry, const std::string& query) {
    return std::any_of(entry.fields.begin(), entry.fields.end(), [&](const std::string& field) {
        // The whole-field test lets a query containing a space, such as "scottish g", match, since
        // a single word never contains one.
        return field.starts_with(query) || anyWordStartsWith(field, query);
    });
}

bool containsMatch(const Entry& entry, const std::string& query) {
    return std::any_of(entry.fields.begin(), entry.fields.end(), [&](const std::string& field) {
        return field.find(query) != std::string::npos;
    });
}

std::vector<LanguageCode> preferredFirst(const std::vector<const Entry*>& candidates,
                                         const std::unordered_set<std::string>& excludedBases,
                                         const std::vector<LanguageCode>& preferring) {
    std::vector<LanguageCode> result;
    std::unordered_set<std::string> listed;
    for (const auto& language : preferring) {
        std::string base = language.base();
        if (!catalogueCodes().contains(base) || excludedBases.contains(base)) continue;
        // A preferred "pt-BR" is listed as "pt", and a later "pt" adds nothing because `listed`
        // already holds that base.
        if (listed.insert(base).second) result.emplace_back(base);
    }
    for (const Entry* entry : candidates)
        if (!listed.contains(entry->code.rawValue())) result.push_back(entry->code);
    return result;
}

std::vector<LanguageCode> matching(const std::vector<const Entry*>& candidates,
                                   const std::string& query) {
    std::vector<LanguageCode> exact, prefix, contains;
    for (const Entry* entry : candidates) {
        // Each entry lands in the first tier it fits, so none appears twice, and each tier keeps
        // the candidates' order. For "de", the language with that code precedes one coded "del",
        // which only starts with it.
        if (entry->code.rawValue() == query)
            exact.push_back(entry->code);
        else if (prefixMatch(*entry, query))
            prefix.push_back(entry->code);
        else if (containsMatch(*entry, query))
            contains.push_back(entry->code);
    }
    exact.insert(exact.end(), prefix.begin(), prefix.end());
    exact.insert(exact.end(), contains.begin(), contains.end());
    return exact;
}

}  // namespace

namespace LanguageCatalog {

const std::vector<LanguageCode>& all() {
    static const std::vector<LanguageCode> codes = makeCatalogue();
    return codes;
}

std::vector<LanguageCode> search(std::string_view query, const std::vector<LanguageCode>& excluding,
                                 const std::vector<LanguageCode>& preferring) {
    const auto excludedBases = basesOf(excluding);
    std::vector<const Entry*> candidates;
    for (const auto& entry : searchIndex())
        if (!excludedBases.contains(entry.code.base())) candidates.push_back(&entry);
    const std::string trimmedQuery = text::trimmedHorizontal(query);
    // `preferring` matters only for a blank query; typed queries are ranked by match alone.
    if (trimmedQuery.empty()) return preferredFirst(candidates, excludedBases, preferring);
    return matching(candidates, text::folded(trimmedQuery));
}

}  // namespace LanguageCatalog

namespace LanguageSeed {

std::vector<LanguageCode> languages(const std::vector<std::string>& preferred,
                                    const std::vector<std::string>& inputSources) {
    std::vector<LanguageCode> result;
    std::unordered_set<std::string> taken;
    for (const auto* list : {&preferred, &inputSources})
        for (const auto& identifier : *list) {
            std::string base = LanguageCode(identifier).base();
            // "en-US" and "en-GB" yield a single "en", placed where the first was met. An
            // identifier with an empty base is skipped.
            if (!base.empty() && taken.insert(base).second) result.emplace_back(base);
        }
    // Callers can count on at least one language in the result.
    if (result.empty()) result.push_back(LanguageCode::english());
    return result;
}

}  // namespace LanguageSeed

}  // namespace tone
