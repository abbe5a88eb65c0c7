/*
 * Loads a list file into private pages and decodes the two JSON list formats from such bytes.
 * FileBytes::read fills a buffer whose view can be handed to either decoder. A lexicon is decoded
 * in two passes: LexiconScan::check validates the whole text and notes where each array stands,
 * then decodeLexicon has the scan read the strings from those places. A valence list is decoded in
 * one pass, straight into its maps and vectors. Both judge a repeated key by its last occurrence,
 * so they settle on success only after the closing brace.
 */
#include "ListDecoding.h"

#include "ValenceListKeys.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

namespace tone::analysis {

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    // Without this test a self-move would unmap the pages and then keep pointing at them.
    if (this != &other) {
        this->~FileBytes();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

FileBytes::~FileBytes() {
    // Unmaps by mapped_, not size_, because the two differ when the file shrank during reading.
    // Zero means nothing is owned: a default, moved-from or empty-file object.
    if (mapped_ > 0) munmap(data_, mapped_);
}

// `out` is replaced only on Outcome::read; after any other outcome it still holds what it held
// before.
FileBytes::Outcome FileBytes::read(const std::filesystem::path& file, std::uintmax_t limit,
                                   FileBytes& out) {
    // The error_code overload does not throw, so a path that cannot be examined is reported as
    // missing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return Outcome::missing;
    // Not blocking: a file swapped for a pipe after the check must not hold the reader.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The file may have been deleted since the check above, which still counts as missing.
    if (fd < 0) return errno == ENOENT ? Outcome::missing : Outcome::unreadable;
    struct stat info {};
    // Asks the open descriptor, not the path again, so type and size belong to the very file that
    // will be read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Outcome::unreadable;
    }
    if (std::uintmax_t(info.st_size) > limit) {
        ::close(fd);
        return Outcome::tooLarge;
    }
    FileBytes bytes;
    // mmap refuses a length of zero, so an empty file skips the mapping and yields an empty view.
    if (info.st_size > 0) {
        const std::size_t want = std::size_t(info.st_size);
        void* pages =
            mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            ::close(fd);
            return Outcome::unreadable;
        }
        bytes.data_ = static_cast<char*>(pages);
        // Set before reading begins, so that an early return releases the pages through the
        // destructor of `bytes`.
        bytes.mapped_ = want;
        // One read may deliver less than asked for; size_ counts what has arrived and is also the
        // offset for the next piece.
        while (bytes.size_ < want) {
            const ssize_t got = ::read(fd, bytes.data_ + bytes.size_, want - bytes.size_);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                ::close(fd);
                return Outcome::unreadable;
            }
            if (got == 0) break;  // the file shrank since it was looked at
            bytes.size_ += std::size_t(got);
        }
    }
    ::close(fd);
    out = std::move(bytes);
    return Outcome::read;
}

namespace {

using Kind = JsonReader::Kind;

// What a key held, by its last occurrence (a JSON object keeps the last of equal keys).
enum class Held : std::uint8_t { absent, bad, good };

std::optional<Category> categoryNamed(std::string_view key) {
    if (key == "profanity") return Category::profanity;
    if (key == "insults") return Category::insults;
    if (key == "secondPersonAccusations") return Category::secondPersonAccusations;
    if (key == "absolutes") return Category::absolutes;
    if (key == "passiveAggressive") return Category::passiveAggressive;
    return std::nullopt;
}

// An array of strings; `at` is where it stands. Anything else is checked and passed over.
Held stringArray(JsonReader& reader, std::size_t& at) {
    if (reader.peek() != Kind::array) {
        reader.skipValue();
        return Held::bad;
    }
    // Taken before the array is entered, because LexiconScan::eachString seeks here and calls
    // beginArray again.
    at = reader.position();
    reader.beginArray();
    Held held = Held::good;
    for (bool first = true; reader.nextElement(first);) {
        if (reader.peek() == Kind::string) {
            reader.string(nullptr);
        } else {
            reader.skipValue();
            // The walk goes on after a wrong entry so that the reader ends up behind the array: a
            // later member of the same name can still replace this one.
            held = Held::bad;
        }
    }
    return held;
}

// The "words" or "stems" of a term set's object form: missing or null is an empty list.
Held optionalList(JsonReader& reader, std::size_t& at) {
    // Forgets the array of an earlier member with the same name: in {"words": ["a"], "words":
    // null} the list ends up empty. The value is the one LexiconScan::absent has.
    at = std::size_t(-1);
    if (reader.null()) return Held::absent;
    return stringArray(reader, at);
}

}  // namespace

// The scan keeps a view of `bytes`, not a copy, so they must outlive every later call of each().
std::optional<LexiconScan> LexiconScan::check(std::string_view bytes) {
    JsonReader reader(bytes);
    LexiconScan scan(bytes);
    if (!reader.beginObject()) return std::nullopt;
    Held language = Held::absent;
    // Value-initialised, so every category starts as Held::absent, the first enumerator.
    std::array<Held, 5> sets{};
    std::string key;
    for (bool first = true; reader.nextMember(first, &key);) {
        if (key == "language") {
            if (reader.peek() == Kind::string) {
                reader.string(&scan.language_);
                language = Held::good;
            } else {
                reader.skipValue();
                language = Held::bad;
            }
        } else if (const auto category = categoryNamed(key)) {
            Lists& lists = scan.lists_[std::size_t(*category)];
            Held& held = sets[std::size_t(*category)];
            // A repeated category starts afresh; otherwise a bare array could keep the stems of an
            // earlier object form.
            lists = {};
            const Kind kind = reader.peek();
            if (kind == Kind::array) {
                // The bare form: every entry a word.
                held = stringArray(reader, lists.words);
            } else if (kind == Kind::object) {
                reader.beginObject();
                Held words = Held::absent, stems = Held::absent;
                std::string member;
                for (bool firstMember = true; reader.nextMember(firstMember, &member);) {
                    if (member == "words")
                        words = optionalList(reader, lists.words);
                    else if (member == "stems")
                        stems = optionalList(reader, lists.stems);
                    else
                        reader.skipValue();
                }
                // Only a bad list spoils the object. An empty object {} is good and gives two
                // empty lists.
                held = words != Held::bad && stems != Held::bad ? Held::good : Held::bad;
            } else {
                reader.skipValue();
                held = Held::bad;
            }
        } else {
            reader.skipValue();
        }
        if (reader.failed()) return std::nullopt;
    }
    // Text after the closing brace is refused too, as is a missing language or one that is not a
    // string.
    if (!reader.atEnd() || language != Held::good) return std::nullopt;
    // An absent category fails like a bad one: all five must be there, though each may be empty.
    for (Held held : sets)
        if (held != Held::good) return std::nullopt;
    return scan;
}

std::optional<Lexicon> decodeLexicon(std::string_view bytes) {
    const auto scan = LexiconScan::check(bytes);
    if (!scan) return std::nullopt;
    Lexicon lexicon;
    lexicon.language = scan->language();
    const std::pair<Category, TermSet*> sets[] = {
        {Category::profanity, &lexicon.profanity},
        {Category::insults, &lexicon.insults},
        {Category::absolutes, &lexicon.absolutes},
        {Category::secondPersonAccusations, &lexicon.secondPersonAccusations},
        {Category::passiveAggressive, &lexicon.passiveAggressive},
    };
    // check() has already made sure that these arrays hold nothing but strings, so the second pass
    // tests no types.
    for (const auto& [category, set] : sets)
        scan->each(category, [set](const std::string& entry, bool stem) {
            (stem ? set->stems : set->words).push_back(entry);
        });
    return lexicon;
}

namespace {

// An object of numbers, each clamped to -1...1; any other value spoils it (unless a later
// member of the same name replaces it).
Held valences(JsonReader& reader, std::map<std::string, double>& out) {
    out.clear();
    if (reader.peek() != Kind::object) {
        reader.skipValue();
        return Held::bad;
    }
    reader.beginObject();
    // Names whose latest value is not a number. With {"a": "x", "a": 2} the first member spoils
    // "a", the second stores 2 clamped to 1 and clears it, and the result is good. In the opposite
    // order "a" stays spoiled and the result is bad.
    std::set<std::string> spoiled;
    std::string word;
    for (bool first = true; reader.nextMember(first, &word);) {
        if (reader.peek() == Kind::number) {
            double value = 0;
            reader.number(value);
            out[word] = std::clamp(value, -1.0, 1.0);
            if (!spoiled.empty()) spoiled.erase(word);
        } else {
            reader.skipValue();
            out.erase(word);
            spoiled.insert(word);
        }
    }
    return spoiled.empty() ? Held::good : Held::bad;
}

// Collects the strings in file order, duplicates included. Unlike in valences, nothing later in
// the same array can make up for a wrong entry; only a repeated key can, and it starts from an
// empty vector.
Held words(JsonReader& reader, std::vector<std::string>& out) {
    out.clear();
    if (reader.peek() != Kind::array) {
        reader.skipValue();
        return Held::bad;
    }
    reader.beginArray();
    Held held = Held::good;
    std::string entry;
    for (bool first = true; reader.nextElement(first);) {
        if (reader.peek() == Kind::string) {
            reader.string(&entry);
            out.push_back(entry);
        } else {
            reader.skipValue();
            held = Held::bad;
        }
    }
    return held;
}

}  // namespace

std::optional<ValenceList> decodeValenceList(std::string_view bytes) {
    JsonReader reader(bytes);
    if (!reader.beginObject()) return std::nullopt;
    ValenceList list;
    // "words" and "stems" must stay the first two rows, because the final check requires
    // mapHeld[0] and mapHeld[1] by index.
    const std::pair<std::string_view, std::map<std::string, double>*> maps[] = {
        {"words", &list.words}, {"stems", &list.stems},     {"intensifiers", &list.intensifiers},
        {"curt", &list.curt},   {"phrases", &list.phrases}, {"directives", &list.directives},
    };
    Held language = Held::absent;
    std::array<Held, std::size(maps)> mapHeld{};
    // Runs parallel to valencekeys::wordLists, whose first entry is the required one.
    std::array<Held, valencekeys::wordLists.size()> listHeld{};
    std::string key;
    for (bool first = true; reader.nextMember(first, &key);) {
        bool known = false;
        if (key == "language") {
            known = true;
            if (reader.peek() == Kind::string) {
                reader.string(&list.language);
                language = Held::good;
            } else {
                reader.skipValue();
                language = Held::bad;
            }
        }
        for (std::size_t i = 0; !known && i < std::size(maps); ++i)
            if (key == maps[i].first) {
                known = true;
                mapHeld[i] = valences(reader, *maps[i].second);
            }
        for (std::size_t i = 0; !known && i < valencekeys::wordLists.size(); ++i)
            if (key == valencekeys::wordLists[i].first) {
                known = true;
                listHeld[i] = words(reader, list.*valencekeys::wordLists[i].second);
            }
        // Unknown keys do not fail the file, but their values must still be passed over to reach
        // the next member.
        if (!known) reader.skipValue();
        if (reader.failed()) return std::nullopt;
    }
    if (!reader.atEnd() || language != Held::good) return std::nullopt;
    // "words", "stems" and "negators" are required, the others optional.
    if (mapHeld[0] != Held::good || mapHeld[1] != Held::good || listHeld[0] != Held::good)
        return std::nullopt;
    // Absent is accepted here, unlike bad: an optional key may be left out, but not hold the wrong
    // thing.
    for (Held held : mapHeld)
        if (held == Held::bad) return std::nullopt;
    for (Held held : listHeld)
        if (held == Held::bad) return std::nullopt;
    return list;
}

}  // namespace tone::analysis
