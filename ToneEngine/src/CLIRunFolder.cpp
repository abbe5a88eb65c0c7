#include "ToneEngine/CLIRunFolder.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "CLISystemError.h"

namespace tone {

namespace {

constexpr int createAttempts = 4;

std::array<unsigned char, 16> randomBytes() {
    std::array<unsigned char, 16> bytes{};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            std::abort();  // no kernel randomness: never guess a name
    }
    return bytes;
}

}  // namespace

std::string randomUUIDString() {
    auto b = randomBytes();
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

namespace {

// The runtime folder only when it is ours: after `su` or `sudo -E` the variable often still
// names the first user's folder, where every run would fail with "Permission denied".
bool isOwnWritableFolder(const char* path) {
    struct stat info {};
    if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    return info.st_uid == ::geteuid() && ::access(path, W_OK | X_OK) == 0;
}

}  // namespace

std::filesystem::path CLIRunFolder::defaultParent() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && isOwnWritableFolder(runtime)) return runtime;
    // Absolute even when TMPDIR is relative: the child starts inside the folder, and `codex`
    // resolves its "-C" folder from there.
    std::error_code error;
    auto temp = std::filesystem::temp_directory_path(error);
    if (!error) temp = std::filesystem::absolute(temp, error);
    return error ? std::filesystem::path("/tmp") : temp;
}

Result<CLIRunFolder, CLIFileError> CLIRunFolder::create(std::string_view prefix) {
    return create(prefix, defaultParent());
}

Result<CLIRunFolder, CLIFileError> CLIRunFolder::create(std::string_view prefix,
                                                        const std::filesystem::path& parent) {
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) return Failure(CLIFileError{error.message()});
    // mkdir never follows or reuses an existing entry, so a name planted in a shared folder
    // makes the attempt fail rather than hand us someone else's folder.
    int lastError = EEXIST;
    for (int attempt = 0; attempt < createAttempts && lastError == EEXIST; ++attempt) {
        auto path = parent / (std::string(prefix) + randomUUIDString());
        if (::mkdir(path.c_str(), 0700) == 0) return CLIRunFolder(std::move(path));
        lastError = errno;
    }
    return Failure(CLIFileError{detail::systemErrorText(lastError)});
}

CLIRunFolder::CLIRunFolder(CLIRunFolder&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

CLIRunFolder& CLIRunFolder::operator=(CLIRunFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

CLIRunFolder::~CLIRunFolder() {
    remove();
}

// A failed removal is ignored. remove_all removes links themselves, never what they point to.
void CLIRunFolder::remove() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    path_.clear();
}

}  // namespace tone
