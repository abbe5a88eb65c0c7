#pragma once
// Where the analyzer gets its lexicons, compiled for matching. The folder source re-reads a
// language's file whenever the file changed on disk (size, time or inode), so an edited
// lexicon takes effect within a second, and otherwise reuses the compiled form: reading,
// decoding and compiling a lexicon takes far longer than analysing a message. Lists compiled
// when the program was built ("lists.compiled" in the folder) are used while their files are
// unchanged. The fallback for a text of unknown language reads only each language's profanity
// and insults.

#include "ToneAnalysis/Lexicon.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tone {

namespace analysis {
class CompiledLists;
class TermIndex;
class TermMatcher;
}  // namespace analysis

class LexiconSource {
public:
    virtual ~LexiconSource() = default;

    /// All five categories of the lexicon of `language`, or null when none loads.
    virtual std::shared_ptr<const analysis::TermMatcher> own(std::string_view language) const = 0;

    /// Profanity, then insults, of every available lexicon in language order.
    virtual std::shared_ptr<const analysis::TermMatcher> fallback() const = 0;
};

class LexiconFolderSource final : public LexiconSource {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    /// How long a language's file is trusted before its size, time and inode are looked at
    /// again: looking costs a system call, about a tenth of a short message's analysis.
    static constexpr std::chrono::milliseconds freshnessInterval{1000};

    explicit LexiconFolderSource(
        LexiconFolder folder, Clock clock = [] { return std::chrono::steady_clock::now(); });
    ~LexiconFolderSource() override;

    /// The source over the analysis bundle's lexicons, shared by the whole process.
    static std::shared_ptr<const LexiconFolderSource> bundled();

    std::shared_ptr<const analysis::TermMatcher> own(std::string_view language) const override;
    /// Built from the files `LexiconFolder::all()` lists once, on first use; a language whose
    /// lexicon is compiled and unchanged on disk lends its index.
    std::shared_ptr<const analysis::TermMatcher> fallback() const override;

private:
    struct Cached;
    /// The index of a language's file: compiled with the program while the file is unchanged,
    /// else compiled now.
    std::shared_ptr<const analysis::TermIndex> load(const std::filesystem::path& file) const;
    /// The index of a language's file compiled with the program, while the file is unchanged.
    std::shared_ptr<const analysis::TermIndex> compiledIndex(
        const std::filesystem::path& file) const;
    /// The folder's compiled lists, opened on first use; null when there are none.
    const analysis::CompiledLists* compiled() const;
    struct Checked {
        std::shared_ptr<const Cached> cached;
        std::chrono::steady_clock::time_point at;  // when its file was last looked at
    };
    LexiconFolder folder_;
    Clock clock_;
    mutable std::mutex mutex_;
    mutable std::map<std::string, Checked, std::less<>> cache_;
    mutable std::once_flag fallbackOnce_;
    mutable std::shared_ptr<const analysis::TermMatcher> fallback_;
    mutable std::once_flag compiledOnce_;
    mutable std::shared_ptr<const analysis::CompiledLists> compiled_;
};

/// Compiles one lexicon's five categories, in analysis order.
std::shared_ptr<const analysis::TermIndex> compileLexicon(const Lexicon& lexicon);

/// Compiles a lexicon file's bytes, all five categories or only profanity and insults; null
/// when they are not a lexicon (exactly when `Lexicon::fromJson` fails on them).
std::shared_ptr<const analysis::TermIndex> compileLexiconFile(std::string_view bytes,
                                                              bool onlyHostile = false);

}  // namespace tone
