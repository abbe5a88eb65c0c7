#pragma once
// Private, crash-safe files: folders are created 0700, files are written 0600 through a
// temporary file beside them that is flushed to disk and then renamed over the old one, so a
// reader (or a crash) sees either the old or the new complete file, never a mix.
//
// A file that is a symbolic link (as dotfile managers make) is written through: the temporary
// file goes beside the link's final target and replaces it, and the link stays. A link whose
// target folder cannot be written fails like any other write.
//
// A damaged file is kept before it is replaced: it becomes `<name>.bad` (mode 0600, or 0700
// when it was a folder), an earlier `.bad` becomes `.bad.1`, that one `.bad.2`, and the oldest
// is dropped past three.
//
// Only the program's own folder is ever made private: the folders above it (the home folder,
// ~/.config, ~/.local/share) are shared with every other program and keep their modes.

#include "ToneCore/Result.h"
#include "ToneStorage/StorageError.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tone::privatefile {

/// Creates the folder with mode 0700 when it is missing. Missing folders above it are created
/// with the ordinary mode (0755 less the umask), as `mkdir -p` does. Existing folders keep
/// their modes.
Result<Ok, StorageError> ensureFolder(const std::filesystem::path& folder);

/// Takes the group and other permissions off an existing folder of ours (0755 becomes 0700,
/// a read-only 0500 stays 0500). Only a real folder owned by this user; a missing one is fine.
void makePrivate(const std::filesystem::path& folder);

/// Removes temporary files that a writer killed mid-write left beside `file` (or beside the
/// target of a link). They may hold private data (history texts), so loading and clearing
/// sweep them away.
void removeStaleTemporaries(const std::filesystem::path& file);

/// What happens to the content already at the file's place before it is replaced.
enum class OldContent { replace, keepAsDamaged };

/// Writes the whole content atomically with mode 0600, creating the file's folder when
/// needed. With `keepAsDamaged`, the old file is set aside (see above) just before the new
/// one takes its place; when the new content cannot be written, nothing on disk changes.
/// Errors name the file that could not be written and the system's reason.
Result<Ok, StorageError> writeAtomically(const std::filesystem::path& file, std::string_view content,
                                         OldContent old = OldContent::replace);

/// What reading a whole file found.
enum class ReadStatus { read, missing, failed, tooLarge };

struct ReadOutcome {
    ReadStatus status = ReadStatus::missing;
    std::string content;  // the bytes when `read`
    std::error_code code;  // the failure when `failed`
};

/// No limit on the size read.
inline constexpr std::size_t anySize = static_cast<std::size_t>(-1);

/// Reads a whole file into memory (through links). A file of more than `maximumSize` bytes is
/// not read (`tooLarge`).
ReadOutcome readWhole(const std::filesystem::path& file, std::size_t maximumSize = anySize);

/// How many damaged copies are kept.
inline constexpr std::size_t damagedCopies = 3;

/// The names damaged copies are kept under, newest first: `<name>.bad`, `.bad.1`, `.bad.2`.
std::array<std::filesystem::path, damagedCopies> asidePaths(const std::filesystem::path& file);

/// The name the newest damaged copy is kept under.
std::filesystem::path asidePath(const std::filesystem::path& file);

/// Removes every kept damaged copy; missing ones are fine.
void removeAsideCopies(const std::filesystem::path& file);

/// The file a path finally names once every symbolic link on it is followed; the path itself
/// when it is no link. A dangling link gives its missing target; links that go round in a
/// loop (or past the kernel's 40 hops) give none.
std::optional<std::filesystem::path> linkTarget(const std::filesystem::path& file);

/// Why no write to `file` can succeed, when it is a symbolic link that cannot be written
/// through: its links go round in a loop, or its final target lies in a folder that does not
/// exist. None for a plain or missing file and for a link that can be written through.
std::optional<StorageError> unwritableLink(const std::filesystem::path& file);

}  // namespace tone::privatefile
