#pragma once
// One recorded rewrite, and its form in history.json:
//   {"id":"<UUID, upper case>","date":<seconds since 2001-01-01T00:00:00Z>,"toneID":"…",
//    "original":"…","rewritten":"…","appName":"…"}
// Members are written in that order; "appName" is left out when unknown. Reading requires
// the first five, accepts "appName" missing or null, and ignores any other member.

#include "ToneCore/Result.h"
#include "ToneCore/Tone.h"
#include "ToneCore/Uuid.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <compare>
#include <optional>
#include <string>

namespace tone {

/// A point in time as seconds since 2001-01-01T00:00:00Z, with fraction.
struct HistoryDate {
    double secondsSince2001 = 0;

    /// 2001-01-01T00:00:00Z in seconds since 1970.
    static constexpr double referenceUnixSeconds = 978307200.0;

    static HistoryDate now();
    static HistoryDate fromTimePoint(std::chrono::system_clock::time_point time);
    std::chrono::system_clock::time_point timePoint() const;

    auto operator<=>(const HistoryDate&) const = default;
};

struct HistoryEntry {
    Uuid id;
    HistoryDate date;
    ToneID toneID;
    std::string original;
    std::string rewritten;
    std::optional<std::string> appName;

    /// A new entry with a fresh random id, dated now.
    static HistoryEntry make(ToneID toneID, std::string original, std::string rewritten,
                             std::optional<std::string> appName);

    nlohmann::ordered_json toJson() const;
    static Result<HistoryEntry, JsonError> fromJson(const nlohmann::json& json);

    bool operator==(const HistoryEntry&) const = default;
};

}  // namespace tone
