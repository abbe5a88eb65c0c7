/*
 * Holds values in a JSON object and counts writes; a single set becomes a batch of one, so both
 * setters share the same counting and failure path.
 */
#include "ToneStorageTesting/MemoryDefaults.h"

namespace tone::testdoubles {

std::optional<DefaultsValue> MemoryDefaults::object(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return *found;
}

Result<Ok, StorageError> MemoryDefaults::setObject(std::string_view key, DefaultsValue value) {
    Entries entries;
    entries.emplace_back(std::string(key), std::move(value));
    return setObjects(std::move(entries));
}

Result<Ok, StorageError> MemoryDefaults::setObjects(Entries entries) {
    for (auto& [key, value] : entries) {
        values_[key] = std::move(value);
        ++writes_[key];
    }
    // Counted once per batch, even when it fails: three entries add three writes but one persist.
    ++persists_;
    if (failure) return Failure{*failure};
    return Ok{};
}

int MemoryDefaults::writeCount(std::string_view key) const {
    auto found = writes_.find(key);
    return found == writes_.end() ? 0 : found->second;
}

}  // namespace tone::testdoubles
