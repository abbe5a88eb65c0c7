#pragma once
// Private, crash-safe files: folders are created 0700, files are written 0600 through a
// temporary file in the same folder that is flushed to disk and then renamed over the old
// one, so a reader (or a crash) sees either the old or the new complete file, never a mix.

#include "ToneCore/Result.h"
#include "ToneStorage/StorageError.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tone::privatefile {

/// Creates the folder and any missing parents with mode 0700. An existing folder is kept.
Result<Ok, StorageError> ensureFolder(const std::filesystem::path& folder);

/// Removes temporary files that a writer killed mid-write left beside `file`. They may hold
/// private data (history texts), so loading and clearing sweep them away.
void removeStaleTemporaries(const std::filesystem::path& file);

/// Writes the whole content atomically with mode 0600, creating the folder when needed.
Result<Ok, StorageError> writeAtomically(const std::filesystem::path& file, std::string_view content);

/// What reading a whole file found.
enum class ReadStatus { read, missing, failed };

struct ReadOutcome {
    ReadStatus status = ReadStatus::missing;
    std::string content;  // the bytes when `read`
    std::error_code code;  // the failure when `failed`
};

/// Reads a whole file into memory.
ReadOutcome readWhole(const std::filesystem::path& file);

/// Renames a damaged file to `<name>.bad` (replacing an older one) so that it survives
/// the next write. A file that is already gone is no error.
Result<Ok, StorageError> setAside(const std::filesystem::path& file);

/// The name a damaged file is kept under.
std::filesystem::path asidePath(const std::filesystem::path& file);

}  // namespace tone::privatefile
