#include "CatalogFile.h"

#include <cstdio>
#include <memory>

namespace tone::catalog {

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    // A directory or a FIFO is not a catalogue; reading a FIFO could block for good.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> handle(std::fopen(file.c_str(), "rb"),
                                                           &std::fclose);
    if (!handle) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, handle.get()))
        bytes.append(buffer, count);
    if (std::ferror(handle.get())) return std::nullopt;
    return bytes;
}

}  // namespace tone::catalog
