#include "ToneStorage/PrivateFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tone::privatefile {
namespace {

namespace fs = std::filesystem;

std::error_code lastError() { return {errno, std::generic_category()}; }

Failure<StorageError> failure(std::string operation, const fs::path& path, std::error_code code) {
    return Failure{StorageError{std::move(operation), path.string(), code}};
}

/// Writes every byte, retrying short writes and interrupted calls.
bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string temporaryPrefix(const fs::path& file) { return "." + file.filename().string() + "."; }

/// A new 0600 file beside `target` holding `content`, its data on disk; returns its path.
/// Failures name `shown`, the file the caller asked to write.
Result<std::string, StorageError> writeTemporary(const fs::path& target, std::string_view content,
                                                 const fs::path& shown) {
    std::string temp = (target.parent_path() / (temporaryPrefix(target) + "XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mkostemp creates the file 0600
    if (fd < 0) return failure("write", shown, lastError());
    // The data reach the disk before the rename, so after a crash or power loss the name
    // points at the old or the new complete file. The folder itself is not synced: losing
    // the rename then only means keeping the old version, and a folder sync costs several
    // milliseconds on every set.
    const bool complete = writeAll(fd, content) && ::fdatasync(fd) == 0;
    const auto writeError = lastError();
    ::close(fd);
    if (!complete) {
        ::unlink(temp.c_str());
        return failure("write", shown, writeError);
    }
    return temp;
}

bool isLink(const fs::path& file) {
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

/// Takes group and other permissions off a kept copy: it holds private data. A folder keeps
/// its owner's search permission (0700), so its files can still be opened and `rm -r` works;
/// a link is left alone (its target is not ours).
void makeKeptCopyPrivate(const fs::path& copy) {
    struct stat info {};
    if (::lstat(copy.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode))
        ::chmod(copy.c_str(), 0700);
    else if (S_ISREG(info.st_mode))
        ::chmod(copy.c_str(), 0600);
}

/// Moves the kept copies one step older (the oldest is dropped) and puts the damaged file
/// at `.bad`.
Result<Ok, StorageError> rotateIn(const fs::path& file, const fs::path& damaged) {
    const auto names = asidePaths(file);
    for (std::size_t i = names.size() - 1; i > 0; --i) {
        if (::rename(names[i - 1].c_str(), names[i].c_str()) != 0 && errno != ENOENT) {
            return failure("rename", names[i - 1], lastError());
        }
    }
    if (::rename(damaged.c_str(), names[0].c_str()) != 0) {
        if (errno == ENOENT) return Ok{};  // already gone: nothing to keep
        return failure("rename", damaged, lastError());
    }
    // The damaged file kept its own mode (often 0644), and so did a copy an older version set
    // aside.
    for (const auto& name : names) makeKeptCopyPrivate(name);
    return Ok{};
}

/// Keeps the damaged content at `file` as `.bad`. A link keeps pointing where it did: a copy
/// of its target's bytes is kept instead (its target is about to be replaced in place).
Result<Ok, StorageError> setAside(const fs::path& file, const fs::path& target) {
    if (!isLink(file)) return rotateIn(file, file);
    const auto read = readWhole(target);
    if (read.status == ReadStatus::missing) return Ok{};
    if (read.status == ReadStatus::failed) return failure("read", target, read.code);
    auto copy = writeTemporary(file, read.content, file);
    if (!copy) return Failure{copy.error()};
    auto kept = rotateIn(file, copy.value());
    if (!kept) ::unlink(copy.value().c_str());
    return kept;
}

/// Creates `folder` with `mode` when it is missing, after any missing folders above it, which
/// get the ordinary mode: they are not ours.
Result<Ok, StorageError> createFolder(const fs::path& folder, mode_t mode) {
    if (folder.empty()) return Ok{};
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Ok{};
        return failure("create folder", folder, std::make_error_code(std::errc::not_a_directory));
    }
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        auto parent = createFolder(folder.parent_path(), 0755);
        if (!parent) return parent;
    }
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        return failure("create folder", folder, lastError());
    return Ok{};
}

}  // namespace

void makePrivate(const fs::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
    if ((info.st_mode & 077) != 0) ::chmod(folder.c_str(), info.st_mode & 0700);
}

Result<Ok, StorageError> ensureFolder(const fs::path& folder) {
    return createFolder(folder, 0700);
}

Result<Ok, StorageError> writeAtomically(const fs::path& file, std::string_view content, OldContent old) {
    auto made = ensureFolder(file.parent_path());
    if (!made) return made;
    const auto resolved = linkTarget(file);
    // Writing beside a link of a loop would replace that link: refuse, as the kernel does.
    if (!resolved)
        return failure("write", file,
                       std::make_error_code(std::errc::too_many_symbolic_link_levels));
    const auto& target = *resolved;
    auto temp = writeTemporary(target, content, target);
    if (!temp) return Failure{temp.error()};
    if (old == OldContent::keepAsDamaged) {
        auto aside = setAside(file, target);
        if (!aside) {
            ::unlink(temp.value().c_str());
            return aside;
        }
    }
    if (::rename(temp.value().c_str(), target.c_str()) != 0) {
        const auto renameError = lastError();
        ::unlink(temp.value().c_str());
        return failure("write", target, renameError);
    }
    return Ok{};
}

ReadOutcome readWhole(const fs::path& file, std::size_t maximumSize) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {ReadStatus::missing, {}, {}};
        return {ReadStatus::failed, {}, lastError()};
    }
    ReadOutcome outcome{ReadStatus::read, {}, {}};
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) > maximumSize) {
        ::close(fd);
        return {ReadStatus::tooLarge, {}, {}};
    }
    char buffer[65536];
    for (;;) {
        if (outcome.content.size() > maximumSize) {  // grew while being read
            outcome = {ReadStatus::tooLarge, {}, {}};
            break;
        }
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            outcome = {ReadStatus::failed, {}, lastError()};
            break;
        }
        if (got == 0) break;
        outcome.content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return outcome;
}

void removeStaleTemporaries(const fs::path& file) {
    auto sweep = [](const fs::path& beside) {
        const std::string prefix = temporaryPrefix(beside);
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(beside.parent_path(), ec)) {
            const auto name = entry.path().filename().string();
            if (name.size() == prefix.size() + 6 && name.starts_with(prefix) && entry.is_regular_file(ec)) {
                fs::remove(entry.path(), ec);
            }
        }
    };
    sweep(file);
    if (const auto target = linkTarget(file); target && *target != file) sweep(*target);
}

std::array<fs::path, damagedCopies> asidePaths(const fs::path& file) {
    std::array<fs::path, damagedCopies> names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i] = file;
        names[i] += i == 0 ? std::string(".bad") : ".bad." + std::to_string(i);
    }
    return names;
}

fs::path asidePath(const fs::path& file) { return asidePaths(file)[0]; }

void removeAsideCopies(const fs::path& file) {
    for (const auto& name : asidePaths(file)) ::unlink(name.c_str());
}

std::optional<fs::path> linkTarget(const fs::path& file) {
    fs::path current = file;
    // The kernel's own limit on links followed in one path.
    for (int hops = 0; hops <= 40; ++hops) {
        if (!isLink(current)) return current;
        std::error_code ec;
        const auto next = fs::read_symlink(current, ec);
        if (ec) return current;
        current = next.is_absolute() ? next : (current.parent_path() / next).lexically_normal();
    }
    return std::nullopt;
}

std::optional<StorageError> unwritableLink(const fs::path& file) {
    if (!isLink(file)) return std::nullopt;
    const auto target = linkTarget(file);
    if (!target)
        return StorageError{"write", file.string(),
                            std::make_error_code(std::errc::too_many_symbolic_link_levels)};
    struct stat info {};
    const auto folder = target->parent_path();
    if (::stat(folder.c_str(), &info) != 0)
        return StorageError{"write", target->string(), lastError()};
    if (!S_ISDIR(info.st_mode))
        return StorageError{"write", target->string(),
                            std::make_error_code(std::errc::not_a_directory)};
    return std::nullopt;
}

}  // namespace tone::privatefile
