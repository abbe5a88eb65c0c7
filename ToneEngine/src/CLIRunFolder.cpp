#include "ToneEngine/CLIRunFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "CLISystemError.h"
#include "ToneCore/Uuid.h"

namespace tone {

std::string randomUUIDString() { return Uuid::random().string(); }

namespace {

constexpr int createAttempts = 4;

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
