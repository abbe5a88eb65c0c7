/*
 * Creates history entries and converts them to and from JSON, and their dates to and from the
 * system clock. A date is a count of seconds from a reference moment that lies
 * referenceUnixSeconds after the Unix epoch. Reading is strict: a missing or mistyped required
 * member fails the whole entry.
 */
#include "ToneStorage/HistoryEntry.h"

#include <cmath>

#include "ToneCore/JsonRead.h"

namespace tone {

HistoryDate HistoryDate::now() { return fromTimePoint(std::chrono::system_clock::now()); }

HistoryDate HistoryDate::fromTimePoint(std::chrono::system_clock::time_point time) {
    const std::chrono::duration<double> sinceUnix = time.time_since_epoch();
    // A time 10 seconds after the reference moment is stored as 10, and one 10 seconds before it
    // as -10.
    return HistoryDate{sinceUnix.count() - referenceUnixSeconds};
}

std::chrono::system_clock::time_point HistoryDate::timePoint() const {
    const std::chrono::duration<double> sinceUnix(secondsSince2001 + referenceUnixSeconds);
    // The cast drops any fraction finer than the clock's tick, so a round trip need not give back
    // exactly the same value.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceUnix));
}

HistoryEntry HistoryEntry::make(ToneID toneID, std::string original, std::string rewritten,
                                std::optional<std::string> appName) {
    return HistoryEntry{Uuid::random(), HistoryDate::now(), std::move(toneID), std::move(original),
                        std::move(rewritten), std::move(appName)};
}

nlohmann::ordered_json HistoryEntry::toJson() const {
    nlohmann::ordered_json json = {
        {"id", id.string()},
        {"date", date.secondsSince2001},
        {"toneID", toneID.rawValue},
        {"original", original},
        {"rewritten", rewritten},
    };
    // An absent name leaves the member out instead of writing null.
    if (appName) json["appName"] = *appName;
    return json;
}

Result<HistoryEntry, JsonError> HistoryEntry::fromJson(const nlohmann::json& json) {
    return jsonread::decodeStrict<HistoryEntry>([&] {
        using namespace jsonread;
        expectObject(json, "a history entry");
        const auto id = memberAt(json, "id", [](const nlohmann::json& value) {
            auto parsed = Uuid::fromString(string(value));
            // This relies on fail() not returning, since the next line dereferences the parsed
            // value.
            if (!parsed) fail("Expected a UUID.");
            return *parsed;
        });
        const double seconds = memberAt(json, "date", [](const nlohmann::json& value) {
            const double read = number(value);
            // A NaN compares false with everything, which would break the ordering that sorting by
            // date needs.
            if (!std::isfinite(read)) fail("Expected a finite number.");
            return read;
        });
        return HistoryEntry{id, HistoryDate{seconds}, ToneID{stringAt(json, "toneID")},
                            stringAt(json, "original"), stringAt(json, "rewritten"),
                            optionalStringAt(json, "appName")};
    });
}

}  // namespace tone
