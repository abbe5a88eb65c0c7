/*
 * Builds word lists into one file and serves them back from a read-only mapping. On the writing
 * side, compileListFolders reads each folder, gathers the tables in a CompiledListsWriter and
 * saves them. The saved file is a directory followed by the tables' bytes. On the reading side,
 * CompiledLists::open parses and bounds-checks only the directory. A table's bytes are digested
 * later, by checkedBytes, which has to come before their use. Both sides share the header
 * constants and the field order, so save and open must change together.
 */
#include "CompiledLists.h"

#include "ListDecoding.h"
#include "TermIndex.h"
#include "ValenceTable.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <fstream>

namespace tone::analysis {
namespace {

// Stored as a native 64-bit number, so a file written with the other byte order does not match in
// open.
constexpr std::uint64_t magic = 0x31305453494C5651ull;  // "QVLIST01"
// Compared for equality in open. Raise it whenever the directory or a table's bytes change layout,
// as nothing else in the header tells old files apart.
constexpr std::uint64_t formatVersion = 3;
// The table keys words by their hash, so lists compiled with another hash are of no use.
std::uint64_t hashCheck() {
    return std::uint64_t(WordHash{}(std::string_view("quorvel compiled lists")));
}

// A streaming digest that does not depend on how the input is cut, because bytes are gathered into
// 64-byte blocks before mixing. That lets digestOf on a whole text and digestFile on pieces agree.
// One object serves one digest, since finish resets nothing.
class Digester {
public:
    void add(const char* bytes, std::size_t size) {
        size_ += size;
        while (size > 0) {
            const std::size_t take = std::min(size, sizeof tail_ - tailSize_);
            std::memcpy(tail_ + tailSize_, bytes, take);
            tailSize_ += take;
            bytes += take;
            size -= take;
            // A full block is mixed at once, so between calls the tail holds 0 to 63 bytes. 100
            // bytes mix one block and leave 36, which finish takes as four words and 4 single
            // bytes.
            if (tailSize_ == sizeof tail_) {
                for (std::size_t i = 0; i < sizeof tail_; i += 8) {
                    std::uint64_t word;
                    std::memcpy(&word, tail_ + i, 8);
                    mix(word);
                }
                tailSize_ = 0;
            }
        }
    }
    FileDigest finish() {
        std::size_t i = 0;
        for (; i + 8 <= tailSize_; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, tail_ + i, 8);
            mix(word);
        }
        std::uint64_t last = 0;
        std::memcpy(&last, tail_ + i, tailSize_ - i);
        // At most 7 bytes are left here, and their count goes into the top byte. Trailing zero
        // bytes therefore still count, although the padding is zero too.
        mix(last ^ (std::uint64_t(tailSize_ - i) << 56));
        std::uint64_t h = hash_ ^ size_;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return {size_, h};
    }

private:
    void mix(std::uint64_t word) {
        // The state is rotated and multiplied after each word, so the same words in another order
        // give another digest.
        hash_ = std::rotl(hash_ ^ (word * 0x9E3779B97F4A7C15ull), 29) * 0xBF58476D1CE4E5B9ull;
    }

    std::uint64_t hash_ = 0x243F6A8885A308D3ull;
    std::uint64_t size_ = 0;
    // Left uninitialised: only the first tailSize_ bytes are ever read.
    char tail_[64];
    std::size_t tailSize_ = 0;
};

}  // namespace

FileDigest digestOf(std::string_view bytes) {
    Digester digester;
    digester.add(bytes.data(), bytes.size());
    return digester.finish();
}

std::optional<FileDigest> digestFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    // O_NONBLOCK keeps the open from hanging should the path have become a pipe since the check
    // above; it changes nothing for regular files.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // One buffer per thread, so that reading a file takes no new memory.
    thread_local std::array<char, 1 << 16> buffer;
    Digester digester;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // A signal can interrupt the read before any byte arrives; that is no failure, so it is
        // tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        digester.add(buffer.data(), std::size_t(got));
    }
    ::close(fd);
    return digester.finish();
}

std::vector<std::pair<std::string, FileDigest>> digestFolder(const std::filesystem::path& folder) {
    std::vector<std::pair<std::string, FileDigest>> out;
    std::error_code ec;
    // A missing folder gives an empty result, and an error on the way ends the walk with what was
    // found so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (it->path().extension() == ".json")
            if (const auto digest = digestFile(it->path()))
                out.emplace_back(it->path().filename().string(), *digest);
    // Directory order is arbitrary, and this order reaches the compiled file through its items and
    // sources.
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Owns one mmap region and unmaps it when the last shared pointer goes. It cannot be copied, as a
// second owner would unmap the region again.
struct CompiledLists::Mapping {
    const std::byte* data = nullptr;
    std::size_t size = 0;
    Mapping(const std::byte* d, std::size_t s) : data(d), size(s) {}
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { munmap(const_cast<std::byte*>(data), size); }
};

std::shared_ptr<const CompiledLists> CompiledLists::open(const std::filesystem::path& folder) {
    const auto file = folder / std::string(compiledListsName);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat info {};
    // 32 bytes are the four header numbers: magic, version, hash check and item count.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 32) {
        ::close(fd);
        return nullptr;
    }
    void* data = mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return nullptr;
    auto lists = std::make_shared<CompiledLists>();
    // From here the mapping belongs to `lists`, so each early return below also unmaps the file.
    lists->mapping_ = std::make_shared<const Mapping>(static_cast<const std::byte*>(data),
                                                      std::size_t(info.st_size));
    const std::span<const std::byte> all(lists->mapping_->data, lists->mapping_->size);
    BlobReader reader(all);
    std::uint64_t head = 0, version = 0, check = 0, count = 0;
    // Every item takes more than one 8-byte word, so a count above size / 8 cannot be true and is
    // refused before the loop.
    if (!reader.number(head) || head != magic || !reader.number(version) ||
        version != formatVersion || !reader.number(check) || check != hashCheck() ||
        !reader.number(count) || count > all.size() / 8)
        return nullptr;
    for (std::uint64_t i = 0; i < count; ++i) {
        Item item{};
        std::uint64_t kind = 0, sources = 0, offset = 0, length = 0;
        std::string_view name, language;
        // The range check must precede the cast to Kind, and it relies on `combined` staying the
        // last enumerator.
        if (!reader.number(kind) || kind > std::uint64_t(Kind::combined) || !reader.text(name) ||
            !reader.text(language) || !reader.number(sources) || sources > all.size() / 8)
            return nullptr;
        item.kind = Kind(kind);
        item.name = std::string(name);
        item.language = std::string(language);
        for (std::uint64_t s = 0; s < sources; ++s) {
            std::string_view source;
            FileDigest digest;
            if (!reader.text(source) || !reader.number(digest.size) ||
                !reader.number(digest.digest))
                return nullptr;
            item.sources.emplace_back(std::string(source), digest);
        }
        // The mapping starts on a page boundary, so an offset divisible by 8 gives the alignment
        // BlobReader needs. Length is compared by subtraction because offset + length could wrap
        // around. In a file of 4096 bytes, offset 4000 allows a length of at most 96.
        if (!reader.number(offset) || !reader.number(length) || !reader.number(item.bytesDigest) ||
            offset % 8 != 0 || offset > all.size() || length > all.size() - offset)
            return nullptr;
        item.bytes = all.subspan(offset, length);
        lists->items_.push_back(std::move(item));
    }
    return lists;
}

// The pointer leads into items_ and is good only while this object lives.
const CompiledLists::Item* CompiledLists::find(Kind kind, std::string_view name) const {
    for (const Item& item : items_)
        if (item.kind == kind && item.name == name) return &item;
    return nullptr;
}

std::span<const std::byte> CompiledLists::checkedBytes(const Item& item) const {
    const std::string_view bytes(reinterpret_cast<const char*>(item.bytes.data()),
                                 item.bytes.size());
    if (digestOf(bytes).digest != item.bytesDigest) return {};
    return item.bytes;
}

void CompiledLists::releasePages(const Item& item) const {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(item.bytes.data());
    // Rounds the start up and the end down, so pages shared with neighbouring items stay. With
    // 4096-byte pages, an item from 5000 to 15000 drops only 8192 to 12288; one without a whole
    // page drops nothing.
    const auto begin = (start + page - 1) / page * page;
    const auto end = (start + item.bytes.size()) / page * page;
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

void CompiledListsWriter::add(CompiledLists::Kind kind, std::string name, std::string language,
                              std::vector<std::pair<std::string, FileDigest>> sources,
                              BlobWriter& bytes) {
    // Takes the words out of `bytes`, which is empty afterwards.
    items_.push_back(
        {kind, std::move(name), std::move(language), std::move(sources), bytes.take()});
}

bool CompiledListsWriter::save(const std::filesystem::path& file) const {
    // The directory, with the items' places; its size does not depend on them.
    const auto directory = [&](std::uint64_t start) {
        BlobWriter writer;
        writer.number(magic);
        writer.number(formatVersion);
        writer.number(hashCheck());
        writer.number(items_.size());
        std::uint64_t offset = start;
        for (const Added& item : items_) {
            writer.number(std::uint64_t(item.kind));
            writer.text(item.name);
            writer.text(item.language);
            writer.number(item.sources.size());
            for (const auto& [name, digest] : item.sources) {
                writer.text(name);
                writer.number(digest.size);
                writer.number(digest.digest);
            }
            const std::string_view bytes(reinterpret_cast<const char*>(item.words.data()),
                                         item.words.size() * 8);
            writer.number(offset);
            writer.number(bytes.size());
            writer.number(digestOf(bytes).digest);
            // Items are whole words, so every offset stays a multiple of 8 as open demands. The
            // sum holds only while the items are written below in this same order, without gaps.
            offset += bytes.size();
        }
        return writer.take();
    };
    // The inner call only measures: numbers take 8 bytes whatever their value, so the real start
    // does not change the size. A directory of 20 words puts the first item at byte 160.
    const auto head = directory(directory(0).size() * 8);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto fresh = file.string() + ".new";
    {
        // The block closes the stream before the rename. A failed open or write shows at the
        // flush, and the old file is then left untouched.
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size() * 8));
        for (const Added& item : items_)
            out.write(reinterpret_cast<const char*>(item.words.data()),
                      std::streamsize(item.words.size() * 8));
        if (!out.flush()) return false;
    }
    std::filesystem::rename(fresh, file, ec);
    return !ec;
}

void writeLexiconIndex(const LexiconScan& scan, bool onlyHostile, BlobWriter& writer) {
    TermIndex::Builder builder;
    for (const Category category : analysisOrder) {
        if (onlyHostile && category != Category::profanity && category != Category::insults)
            continue;
        // Names the category before its entries, since add itself is given none.
        builder.category(kindOf(category));
        scan.each(category, [&](std::string_view entry, bool stem) { builder.add(entry, stem); });
    }
    builder.write(writer, scan.language());
}

namespace {

using Kind = CompiledLists::Kind;

void compileLexicons(const std::filesystem::path& folder, CompiledListsWriter& out) {
    for (const auto& [name, digest] : digestFolder(folder)) {
        FileBytes bytes;
        if (FileBytes::read(folder / name, LexiconFolder::maximumFileSize, bytes) !=
            FileBytes::Outcome::read)
            continue;
        // A file that cannot be read or does not pass the check is left out, and the others are
        // still compiled.
        const auto scan = LexiconScan::check(bytes.view());
        if (!scan) continue;
        BlobWriter writer;
        writeLexiconIndex(*scan, false, writer);
        out.add(Kind::lexicon, name, "", {{name, digest}}, writer);
    }
}

void compileValences(const std::filesystem::path& folder, CompiledListsWriter& out) {
    const auto files = digestFolder(folder);
    std::vector<ValenceList> lists;
    for (const auto& [name, digest] : files) {
        FileBytes bytes;
        if (FileBytes::read(folder / name, LexiconFolder::maximumFileSize, bytes) !=
            FileBytes::Outcome::read)
            continue;
        auto list = decodeValenceList(bytes.view());
        if (!list) continue;
        ValenceTable::Builder builder;
        builder.add(*list, ValenceTable::Addressing::known);
        BlobWriter writer;
        builder.write(writer);
        // Must come before the list is moved away below, as it still reads its language.
        out.add(Kind::valence, name, list->language, {{name, digest}}, writer);
        lists.push_back(std::move(*list));
    }
    // All lists together, in language order; as above, lists of one language have no fixed
    // order among themselves.
    std::sort(lists.begin(), lists.end(),
              [](const ValenceList& a, const ValenceList& b) { return a.language < b.language; });
    // After sorting, equal languages are neighbours. Lists "en", "de", "en" become "de", "en",
    // "en", so no combined table is written, while the tables of the single files remain.
    for (std::size_t i = 1; i < lists.size(); ++i)
        if (lists[i].language == lists[i - 1].language) return;
    ValenceTable::Builder builder;
    for (const auto& list : lists) builder.add(list, ValenceTable::Addressing::ignored);
    BlobWriter writer;
    builder.write(writer);
    // The sources are all files digested, even those that did not decode, so a later change to one
    // of those also shows as a difference.
    out.add(Kind::combined, "", "", files, writer);
}

}  // namespace

bool compileListFolders(const std::filesystem::path& lexicons,
                        const std::filesystem::path& valences,
                        const std::filesystem::path& lexiconsOut,
                        const std::filesystem::path& valencesOut) {
    CompiledListsWriter lexiconLists, valenceLists;
    compileLexicons(lexicons, lexiconLists);
    compileValences(valences, valenceLists);
    // The valence file is not attempted when saving the lexicons fails; when only the second save
    // fails, the new lexicon file is already in place.
    return lexiconLists.save(lexiconsOut) && valenceLists.save(valencesOut);
}

}  // namespace tone::analysis
