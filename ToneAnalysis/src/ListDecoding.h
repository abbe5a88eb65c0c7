#pragma once
// Reading the list files fast: their bytes in memory of their own, and the lexicon and valence
// formats decoded with the strict reader, accepting exactly the files that nlohmann::json and
// Lexicon::fromJson or ValenceList::fromJson accept and giving the same values.

#include "JsonReader.h"
#include "ToneAnalysis/Lexicon.h"
#include "ToneAnalysis/Sentiment.h"
#include "ToneAnalysis/ToneVerdict.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tone::analysis {

/// A file's bytes, in pages mapped for them alone and unmapped when they are released: a list
/// of several megabytes read on a worker thread would otherwise leave its size behind in that
/// thread's allocator arena.
class FileBytes {
public:
    enum class Outcome { read, missing, unreadable, tooLarge };

    FileBytes() = default;
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    /// Reads a regular file of at most `limit` bytes.
    static Outcome read(const std::filesystem::path& file, std::uintmax_t limit, FileBytes& out);

    std::string_view view() const { return {data_, size_}; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

/// The categories of a lexicon file in the analyzer's order.
enum class Category : std::uint8_t {
    profanity,
    insults,
    secondPersonAccusations,
    absolutes,
    passiveAggressive,
};
inline constexpr std::array<Category, 5> analysisOrder = {
    Category::profanity, Category::insults, Category::secondPersonAccusations, Category::absolutes,
    Category::passiveAggressive};

/// The kind of signal a category's entries give.
inline ToneSignal::Kind kindOf(Category category) {
    using Kind = ToneSignal::Kind;
    switch (category) {
        case Category::profanity:
            return Kind::profanity;
        case Category::insults:
            return Kind::insult;
        case Category::secondPersonAccusations:
            return Kind::secondPersonAccusation;
        case Category::absolutes:
            return Kind::absolute;
        case Category::passiveAggressive:
            return Kind::passiveAggressive;
    }
    return Kind::profanity;
}

/// A lexicon file checked whole, with where each category's words and stems stand.
class LexiconScan {
public:
    /// None when the bytes are not a lexicon.
    static std::optional<LexiconScan> check(std::string_view bytes);

    const std::string& language() const { return language_; }

    /// Calls visit(entry, stem) for every entry of a category: its words, then its stems.
    template <class Visit>
    void each(Category category, Visit visit) const {
        const Lists& lists = lists_[std::size_t(category)];
        eachString(lists.words, [&](const std::string& entry) { visit(entry, false); });
        eachString(lists.stems, [&](const std::string& entry) { visit(entry, true); });
    }

private:
    static constexpr std::size_t absent = std::size_t(-1);
    struct Lists {
        std::size_t words = absent;  // where the array stands; absent: an empty list
        std::size_t stems = absent;
    };

    explicit LexiconScan(std::string_view bytes) : bytes_(bytes) {}

    template <class Visit>
    void eachString(std::size_t at, Visit visit) const {
        if (at == absent) return;
        JsonReader reader(bytes_);
        reader.seek(at);
        reader.beginArray();
        std::string entry;
        for (bool first = true; reader.nextElement(first);) {
            reader.string(&entry);
            visit(entry);
        }
    }

    std::string_view bytes_;
    std::string language_;
    std::array<Lists, 5> lists_{};
};

/// A lexicon from a file's bytes; none when Lexicon::fromJson would fail on them.
std::optional<Lexicon> decodeLexicon(std::string_view bytes);

/// A valence list from a file's bytes; none when ValenceList::fromJson would fail on them.
std::optional<ValenceList> decodeValenceList(std::string_view bytes);

}  // namespace tone::analysis
