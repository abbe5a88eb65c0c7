#pragma once
// A file-system failure of the storage layer: what was attempted, on which file, and the
// system's error code.

#include <string>
#include <system_error>

namespace tone {

struct StorageError {
    std::string operation;  // e.g. "rename", "write", "create folder"
    std::string path;
    std::error_code code;

    bool operator==(const StorageError&) const = default;
    /// One line for the log: operation, file and the system's message (never file content).
    std::string description() const;
    /// For the user: the system's reason and the file, e.g. "Permission denied
    /// (/home/ada/.config/Quorvel/settings.json)".
    std::string reason() const;
};

}  // namespace tone
