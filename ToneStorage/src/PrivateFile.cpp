#include "ToneStorage/PrivateFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


namespace tone::privatefile {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

Failure<StorageError> failure(std::string operation, const std::filesystem::path& path,
                              std::error_code code) {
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

}  // namespace

Result<Ok, StorageError> ensureFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return Ok{};
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return Ok{};
        return failure("create folder", folder, std::make_error_code(std::errc::not_a_directory));
    }
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        auto parent = ensureFolder(folder.parent_path());
        if (!parent) return Failure{parent.error()};
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return failure("create folder", folder, lastError());
    }
    return Ok{};
}

namespace {

/// A new 0600 file beside `file` holding `content`, its data on disk; returns its path.
Result<std::string, StorageError> writeTemporary(const std::filesystem::path& file, std::string_view content) {
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mkostemp creates the file 0600
    if (fd < 0) return failure("create temporary file", temp, lastError());
    // The data reach the disk before the rename, so after a crash or power loss the name
    // points at the old or the new complete file. The folder itself is not synced: losing
    // the rename then only means keeping the old version, and a folder sync costs several
    // milliseconds on every set.
    const bool complete = writeAll(fd, content) && ::fdatasync(fd) == 0;
    const auto writeError = lastError();
    ::close(fd);
    if (!complete) {
        ::unlink(temp.c_str());
        return failure("write", temp, writeError);
    }
    return temp;
}

}  // namespace

Result<Ok, StorageError> writeAtomically(const std::filesystem::path& file, std::string_view content) {
    auto made = ensureFolder(file.parent_path());
    if (!made) return made;
    auto temp = writeTemporary(file, content);
    if (!temp) return Failure{temp.error()};
    if (::rename(temp.value().c_str(), file.c_str()) != 0) {
        const auto renameError = lastError();
        ::unlink(temp.value().c_str());
        return failure("rename", file, renameError);
    }
    return Ok{};
}

ReadOutcome readWhole(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {ReadStatus::missing, {}, {}};
        return {ReadStatus::failed, {}, lastError()};
    }
    ReadOutcome outcome{ReadStatus::read, {}, {}};
    char buffer[65536];
    for (;;) {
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

void removeStaleTemporaries(const std::filesystem::path& file) {
    const std::string prefix = "." + file.filename().string() + ".";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        const auto name = entry.path().filename().string();
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) && entry.is_regular_file(ec)) {
            std::filesystem::remove(entry.path(), ec);
        }
    }
}

std::filesystem::path asidePath(const std::filesystem::path& file) {
    auto aside = file;
    aside += ".bad";
    return aside;
}

Result<Ok, StorageError> setAside(const std::filesystem::path& file) {
    if (::rename(file.c_str(), asidePath(file).c_str()) != 0 && errno != ENOENT) {
        return failure("rename", file, lastError());
    }
    return Ok{};
}

}  // namespace tone::privatefile
