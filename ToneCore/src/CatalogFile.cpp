#include "CatalogFile.h"

#include <cstdio>
#include <memory>

namespace tone::catalog {

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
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
