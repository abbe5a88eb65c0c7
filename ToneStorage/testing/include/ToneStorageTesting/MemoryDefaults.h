#pragma once
// Test double of the user-defaults file: values in process memory, with a count of writes
// per key so tests can check that a setter wrote.

#include "ToneStorage/UserDefaults.h"

#include <map>
#include <string>

namespace tone::testdoubles {

class MemoryDefaults final : public UserDefaults {
public:
    std::optional<DefaultsValue> object(std::string_view key) const override;
    Result<Ok, StorageError> setObject(std::string_view key, DefaultsValue value) override;

    /// Every stored value, keyed by name.
    const nlohmann::json& values() const { return values_; }
    /// How many writes happened, per key.
    int writeCount(std::string_view key) const;

private:
    nlohmann::json values_ = nlohmann::json::object();
    std::map<std::string, int, std::less<>> writes_;
};

}  // namespace tone::testdoubles
