#pragma once
// The word lists of one language. Lexicons are JSON resources of the analysis bundle
// ("QuorvelKit_ToneAnalysis.bundle/Resources/Lexicons/<code>.json"), only ever read.

#include "ToneCore/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tone {

/// The terms of one category.
struct TermSet {
    /// Whole words or phrases; a phrase matches a run of consecutive words.
    std::vector<std::string> words;
    /// Word beginnings; the last word of a stem matches every word that begins with it.
    std::vector<std::string> stems;

    bool operator==(const TermSet&) const = default;

    /// The object form, {"words": [...], "stems": [...]}.
    nlohmann::json toJson() const;
    /// A bare array of strings (all words), else an object with optional "words" and "stems"
    /// arrays (missing or null gives an empty list). The object form's error is reported.
    static Result<TermSet, JsonError> fromJson(const nlohmann::json& json);
};

/// The word lists of one language.
struct Lexicon {
    /// The language code the file is for, as the language detector writes it.
    std::string language;
    TermSet profanity;
    TermSet insults;
    TermSet absolutes;
    TermSet secondPersonAccusations;
    TermSet passiveAggressive;

    bool operator==(const Lexicon&) const = default;

    nlohmann::json toJson() const;
    /// Every key required; other keys ignored; any bad key fails the whole lexicon.
    static Result<Lexicon, JsonError> fromJson(const nlohmann::json& json);

    /// The lexicon of one language from the module bundle, read and decoded afresh; none when
    /// the file is missing, unreadable or does not decode.
    static std::optional<Lexicon> load(std::string_view language);

    /// Every lexicon that ships, sorted by `language`; built once per process, thread-safe.
    static const std::vector<Lexicon>& available();
};

/// Why a lexicon file could not be read.
struct LexiconError {
    enum class Kind {
        /// The name is not a plain file name (a separator, a leading dot, empty).
        invalidName,
        missing,
        unreadable,
        /// Larger than `LexiconFolder::maximumFileSize`.
        tooLarge,
        /// Not JSON, or JSON that is not a lexicon.
        undecodable,
    };
    Kind kind = Kind::missing;
    std::string description;

    bool operator==(const LexiconError&) const = default;
};

/// A folder of lexicon files ("<code>.json").
class LexiconFolder {
public:
    /// Four times the largest shipped list (about 4 MB with its generated frames); a larger
    /// file is refused before it is read.
    static constexpr std::uintmax_t maximumFileSize = 16 * 1024 * 1024;

    explicit LexiconFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }

    /// The file of a language: `<folder>/<language>.json`, the code used unchanged. A code
    /// that is not a plain file name is refused, so it can never reach outside the folder.
    Result<std::filesystem::path, LexiconError> fileFor(std::string_view language) const;

    /// Reads and decodes the lexicon of one language.
    Result<Lexicon, LexiconError> read(std::string_view language) const;

    /// Every ".json" file of the folder that decodes, sorted by `language`. Files that
    /// cannot be read or decoded are left out; a missing folder gives an empty list.
    std::vector<Lexicon> all() const;

    /// Reads and decodes one file.
    static Result<Lexicon, LexiconError> readFile(const std::filesystem::path& file);

private:
    std::filesystem::path folder_;
};

/// The analysis module's bundle ("QuorvelKit_ToneAnalysis.bundle"); found once and kept; the
/// program stops when it is missing.
const std::filesystem::path& analysisBundle();

/// "<analysis bundle>/Resources/Lexicons".
std::filesystem::path bundledLexiconFolder();

}  // namespace tone
