#pragma once
// The private folder an agent run works in: "<prefix><UUID>" under the user's runtime folder
// (or the temporary folder), created with mode 0700 under an unguessable name, and removed
// with everything in it when the owning value goes away, however the run ended.

#include <filesystem>
#include <string>
#include <string_view>

#include "ToneCore/Result.h"
#include "ToneEngine/CLIAdapter.h"

namespace tone {

/// A random (version 4) UUID in upper-case text form, from the kernel's random source.
std::string randomUUIDString();

class CLIRunFolder {
public:
    static constexpr std::string_view rewritePrefix = "quorvel-cli-";
    static constexpr std::string_view judgePrefix = "quorvel-judge-";

    /// Creates the folder under `parent` (by default `defaultParent()`), with any missing
    /// parent folders.
    static Result<CLIRunFolder, CLIFileError> create(std::string_view prefix);
    static Result<CLIRunFolder, CLIFileError> create(std::string_view prefix,
                                                     const std::filesystem::path& parent);

    /// $XDG_RUNTIME_DIR when it names a writable folder owned by this user, otherwise the
    /// system's temporary folder.
    static std::filesystem::path defaultParent();

    CLIRunFolder(CLIRunFolder&& other) noexcept;
    CLIRunFolder& operator=(CLIRunFolder&& other) noexcept;
    CLIRunFolder(const CLIRunFolder&) = delete;
    CLIRunFolder& operator=(const CLIRunFolder&) = delete;
    ~CLIRunFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    explicit CLIRunFolder(std::filesystem::path path) : path_(std::move(path)) {}
    void remove();

    std::filesystem::path path_;
};

}  // namespace tone
