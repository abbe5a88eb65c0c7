#pragma once
// Lists compiled when the program is built: a folder's lexicon indexes or valence tables in one
// file ("lists.compiled" beside the list files), mapped read-only and shared by every process,
// so that the first text of a language costs a look at its list file instead of decoding and
// compiling it, and its pages are shared with every process and the file cache. Each compiled table
// records the size and digest of the list files it was made from and is used only while they are
// unchanged; otherwise the lists are compiled as they are read. The file is replaced whole (a
// new file renamed over it), never rewritten in place, as a mapped file must be.

#include "Blob.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tone::analysis {

class LexiconScan;

/// What identifies a list file's contents: its size and a 64-bit digest of its bytes.
struct FileDigest {
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
    bool operator==(const FileDigest&) const = default;
};

/// The digest of some bytes.
FileDigest digestOf(std::string_view bytes);
/// The digest of a file, read in pieces; none when it cannot be read.
std::optional<FileDigest> digestFile(const std::filesystem::path& file);

/// The ".json" files of a folder by name, with their digests (files that cannot be read are
/// left out).
std::vector<std::pair<std::string, FileDigest>> digestFolder(const std::filesystem::path& folder);

/// The name of the compiled lists in a folder of lists.
inline constexpr std::string_view compiledListsName = "lists.compiled";

class CompiledLists {
public:
    enum class Kind : std::uint8_t {
        lexicon,   // one lexicon file's index, all categories
        valence,   // one valence file's table
        combined,  // every valence list together
    };
    struct Item {
        Kind kind;
        std::string name;      // the list file's name; empty for `combined`
        std::string language;  // a valence list's "language" value
        std::vector<std::pair<std::string, FileDigest>> sources;  // by name
        std::span<const std::byte> bytes;
        std::uint64_t bytesDigest = 0;
    };

    /// The compiled lists of a folder, mapped; null when there are none or they are not ours.
    static std::shared_ptr<const CompiledLists> open(const std::filesystem::path& folder);

    /// The item of a kind and name; null when there is none.
    const Item* find(Kind kind, std::string_view name) const;
    /// The bytes of an item, after checking them against their digest; empty when they do not
    /// match.
    std::span<const std::byte> checkedBytes(const Item& item) const;
    /// Drops the item's whole pages from this process once it has been checked and read: the
    /// checks read every page, lookups few. The pages stay in the file cache and come back when
    /// read.
    void releasePages(const Item& item) const;
    /// Keeps the mapping alive for views into it.
    BlobKeeper keeper() const { return mapping_; }

    /// An item viewed as `Form` (`Form::read` over its checked bytes, every number checked), its
    /// pages dropped once read; null when its bytes or their numbers do not check.
    template <class Form>
    std::shared_ptr<const Form> read(const Item& item) const {
        const auto bytes = checkedBytes(item);
        if (bytes.empty()) return nullptr;
        auto form = Form::read(bytes, keeper(), true);
        if (form) releasePages(item);
        return form;
    }

private:
    struct Mapping;
    std::shared_ptr<const Mapping> mapping_;
    std::vector<Item> items_;
};

/// Writes compiled lists: each item's kind, name, language, sources and bytes.
class CompiledListsWriter {
public:
    void add(CompiledLists::Kind kind, std::string name, std::string language,
             std::vector<std::pair<std::string, FileDigest>> sources, BlobWriter& bytes);
    /// Writes the file to a new file beside `file` and renames it over `file`.
    bool save(const std::filesystem::path& file) const;

private:
    struct Added {
        CompiledLists::Kind kind;
        std::string name, language;
        std::vector<std::pair<std::string, FileDigest>> sources;
        std::vector<std::uint64_t> words;
    };
    std::vector<Added> items_;
};

/// Writes the index of a lexicon file: all five categories in analysis order, or only profanity
/// and insults.
void writeLexiconIndex(const LexiconScan& scan, bool onlyHostile, BlobWriter& writer);

/// Compiles the lexicon files of one folder and the valence files of another into their
/// compiled lists; false when a file cannot be written.
bool compileListFolders(const std::filesystem::path& lexicons,
                        const std::filesystem::path& valences,
                        const std::filesystem::path& lexiconsOut,
                        const std::filesystem::path& valencesOut);

}  // namespace tone::analysis
