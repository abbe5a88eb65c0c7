#include "ToneStorage/HistoryEntry.h"

#include <cmath>

namespace tone {
namespace {

Failure<JsonError> fail(std::string description) { return Failure{JsonError{std::move(description)}}; }

Result<std::string, JsonError> requiredString(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end()) return fail(std::string("missing \"") + key + "\"");
    if (!found->is_string()) return fail(std::string("\"") + key + "\" is not a string");
    return found->get<std::string>();
}

Result<std::optional<std::string>, JsonError> optionalString(const nlohmann::json& json, const char* key) {
    auto found = json.find(key);
    if (found == json.end() || found->is_null()) return std::optional<std::string>{};
    if (!found->is_string()) return fail(std::string("\"") + key + "\" is not a string");
    return std::optional<std::string>(found->get<std::string>());
}

Result<HistoryDate, JsonError> requiredDate(const nlohmann::json& json) {
    auto found = json.find("date");
    if (found == json.end()) return fail("missing \"date\"");
    if (!found->is_number()) return fail("\"date\" is not a number");
    const double seconds = found->get<double>();
    if (!std::isfinite(seconds)) return fail("\"date\" is not finite");
    return HistoryDate{seconds};
}

}  // namespace

HistoryDate HistoryDate::now() { return fromTimePoint(std::chrono::system_clock::now()); }

HistoryDate HistoryDate::fromTimePoint(std::chrono::system_clock::time_point time) {
    const std::chrono::duration<double> sinceUnix = time.time_since_epoch();
    return HistoryDate{sinceUnix.count() - referenceUnixSeconds};
}

std::chrono::system_clock::time_point HistoryDate::timePoint() const {
    const std::chrono::duration<double> sinceUnix(secondsSince2001 + referenceUnixSeconds);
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
    if (appName) json["appName"] = *appName;
    return json;
}

Result<HistoryEntry, JsonError> HistoryEntry::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return fail("history entry is not an object");
    auto idText = requiredString(json, "id");
    if (!idText) return Failure{idText.error()};
    auto id = Uuid::fromString(idText.value());
    if (!id) return fail("\"id\" is not a UUID");
    auto date = requiredDate(json);
    auto tone = requiredString(json, "toneID");
    auto original = requiredString(json, "original");
    auto rewritten = requiredString(json, "rewritten");
    auto appName = optionalString(json, "appName");
    for (const JsonError* error : {date ? nullptr : &date.error(), tone ? nullptr : &tone.error(),
                                   original ? nullptr : &original.error(),
                                   rewritten ? nullptr : &rewritten.error(),
                                   appName ? nullptr : &appName.error()}) {
        if (error) return Failure{*error};
    }
    return HistoryEntry{*id, date.value(), ToneID{tone.value()}, original.value(), rewritten.value(),
                        appName.value()};
}

}  // namespace tone
