#pragma once
// The lion's menu rows: the favourite tones (at most eight), the Expand row, and the language
// submenu of a tone that needs a target language.

#include "ToneCore/Tone.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tone {

struct LionMenuRow {
    struct Rewrite {
        Tone tone;
        std::optional<LanguageCode> targetLanguage;
        bool operator==(const Rewrite&) const = default;
    };
    struct Languages {
        Tone tone;
        bool operator==(const Languages&) const = default;
    };
    struct Back {
        bool operator==(const Back&) const = default;
    };
    struct Expand {
        bool operator==(const Expand&) const = default;
    };
    /// What a click on the row does.
    using Kind = std::variant<Rewrite, Languages, Back, Expand>;

    Kind kind;
    std::string id;  // stable within its menu
    std::string emoji;
    std::string title;

    const Rewrite* asRewrite() const { return std::get_if<Rewrite>(&kind); }
    const Languages* asLanguages() const { return std::get_if<Languages>(&kind); }
    bool isBack() const { return std::holds_alternative<Back>(kind); }
    bool isExpand() const { return std::holds_alternative<Expand>(kind); }

    bool operator==(const LionMenuRow&) const = default;
};

namespace LionMenuBuilder {

/// The most tone rows the top-level menu shows.
inline constexpr int maximumRewriteRows = 8;

/// Expand "⤢" and Back "←".
LionMenuRow expandRow();
LionMenuRow backRow();

/// One row per favourite id that names a tone, in order (the first tone of an id wins; an
/// id listed twice gives two rows).
std::vector<LionMenuRow> rows(const std::vector<ToneID>& favorites, const std::vector<Tone>& tones);
/// The favourite rows, cut to eight when there are nine or more, then Expand. `languages`
/// is not read: languages enter only through the submenu.
std::vector<LionMenuRow> menuRows(const std::vector<ToneID>& favorites,
                                  const std::vector<Tone>& tones,
                                  const std::vector<LanguageCode>& languages);
/// Back, then one row per favourite language ("en" when there are none), titled by the
/// language's English name.
std::vector<LionMenuRow> languageRows(const Tone& tone, const std::vector<LanguageCode>& favorites);

}  // namespace LionMenuBuilder

}  // namespace tone
