/*
 * Builds the lists of rows that the lion's menu shows: the favorite tones with a closing expand
 * row, or the languages of one tone under a back row. The kind stored in each row decides what a
 * click on it does, so a tone that needs a language gets a row that opens the second list instead
 * of rewriting.
 */
#include "ToneUI/lion/LionMenu.h"

#include <map>

namespace tone::LionMenuBuilder {

LionMenuRow expandRow() {
    return {LionMenuRow::Expand{}, "expand", "\u2922", "Expand"};
}

LionMenuRow backRow() {
    return {LionMenuRow::Back{}, "back", "\u2190", "Back"};
}

std::vector<LionMenuRow> rows(const std::vector<ToneID>& favorites,
                              const std::vector<Tone>& tones) {
    std::map<ToneID, const Tone*> byID;
    // The first tone wins when two share an id. The map points into tones, which outlives it.
    for (const auto& tone : tones) byID.try_emplace(tone.id, &tone);
    std::vector<LionMenuRow> result;
    for (const auto& id : favorites) {
        auto found = byID.find(id);
        // Rows follow the order of the favorites; an id without a tone is skipped.
        if (found == byID.end()) continue;
        const Tone& tone = *found->second;
        LionMenuRow::Kind kind = tone.needsTargetLanguage
                                     ? LionMenuRow::Kind{LionMenuRow::Languages{tone}}
                                     : LionMenuRow::Kind{LionMenuRow::Rewrite{tone, std::nullopt}};
        result.push_back({std::move(kind), tone.id.rawValue, tone.emoji, tone.title});
    }
    return result;
}

std::vector<LionMenuRow> menuRows(const std::vector<ToneID>& favorites,
                                  const std::vector<Tone>& tones,
                                  const std::vector<LanguageCode>& /*languages*/) {
    auto result = rows(favorites, tones);
    // Cut before the expand row is added, so that row is never lost: two usable favorites give
    // three rows.
    if (result.size() > static_cast<std::size_t>(maximumRewriteRows))
        result.resize(maximumRewriteRows);
    result.push_back(expandRow());
    return result;
}

std::vector<LionMenuRow> languageRows(const Tone& tone,
                                      const std::vector<LanguageCode>& favorites) {
    const std::vector<LanguageCode> codes =
        favorites.empty() ? std::vector{LanguageCode::english()} : favorites;
    std::vector<LionMenuRow> result{backRow()};
    for (const auto& code : codes) {
        // The id joins tone and language, as in "translate/de", to keep the rows of one tone
        // apart.
        result.push_back({LionMenuRow::Rewrite{tone, code},
                          tone.id.rawValue + "/" + code.rawValue(), tone.emoji,
                          code.englishName()});
    }
    return result;
}

}  // namespace tone::LionMenuBuilder
