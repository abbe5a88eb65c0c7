#include "ToneStorageTesting/MemoryDefaults.h"

namespace tone::testdoubles {

std::optional<DefaultsValue> MemoryDefaults::object(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return *found;
}

Result<Ok, StorageError> MemoryDefaults::setObject(std::string_view key, DefaultsValue value) {
    values_[std::string(key)] = std::move(value);
    ++writes_[std::string(key)];
    return Ok{};
}

int MemoryDefaults::writeCount(std::string_view key) const {
    auto found = writes_.find(key);
    return found == writes_.end() ? 0 : found->second;
}

}  // namespace tone::testdoubles
