#pragma once
// Test double of the user-defaults file: values in process memory, with a count of writes
// per key so tests can check that a setter wrote, and of whole-file writes. A failure can be
// set: every write then fails with it (the values still change in memory, as in the file
// store).

#include "ToneStorage/UserDefaults.h"

#include <map>
#include <optional>
#include <string>

namespace tone::testdoubles {

class MemoryDefaults final : public UserDefaults {
public:
    std::optional<DefaultsValue> object(std::string_view key) const override;
    Result<Ok, StorageError> setObject(std::string_view key, DefaultsValue value) override;
    Result<Ok, StorageError> setObjects(Entries entries) override;

    /// Every stored value, keyed by name.
    const nlohmann::json& values() const { return values_; }
    /// How many writes happened, per key.
    int writeCount(std::string_view key) const;
    /// How many times the store was persisted (one per setObject or setObjects).
    int persistCount() const { return persists_; }
    /// When set, every write fails with it.
    std::optional<StorageError> failure;

private:
    nlohmann::json values_ = nlohmann::json::object();
    std::map<std::string, int, std::less<>> writes_;
    int persists_ = 0;
};

}  // namespace tone::testdoubles
