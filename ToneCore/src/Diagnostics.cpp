#include "ToneCore/Diagnostics.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <mutex>

#include "ToneCore/JsonRead.h"

namespace tone {
namespace {

constexpr jsonread::RawValueTable<LogLevel, 2> kLevels{"LogLevel", {"info", "error"}};

constexpr int kInfoPriority = 6;   // LOG_INFO
constexpr int kErrorPriority = 3;  // LOG_ERR

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<LogSink> sink;
};

// Never destroyed, so a line written by a thread that outlives static destruction still finds
// its sink.
SinkSlot& slot() {
    static auto* instance = new SinkSlot;
    return *instance;
}

std::string_view orQuestionMark(std::optional<std::string_view> bundleID) {
    return bundleID ? *bundleID : "?";
}

std::string_view orDash(std::optional<std::string_view> value) {
    return value ? *value : "-";
}

template <class... Parts>
std::string join(const Parts&... parts) {
    std::string line;
    (line.append(parts), ...);
    return line;
}

// Six decimals like "%f", but always with a point: the program may run under a locale whose
// decimal separator is a comma.
std::string fixedSix(double value) {
    std::array<char, 400> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 6);
    if (error != std::errc()) return "?";
    return std::string(buffer.data(), end);
}

}  // namespace

std::string_view rawValue(LogLevel level) {
    return kLevels.raw(level);
}

std::optional<LogLevel> logLevelFromRawValue(std::string_view raw) {
    return kLevels.find(raw);
}

std::vector<std::string> JournaldSink::fields(std::string_view category, LogLevel level,
                                              std::string_view message) {
    const int priority = level == LogLevel::info ? kInfoPriority : kErrorPriority;
    return {join("MESSAGE=", message), "PRIORITY=" + std::to_string(priority),
            join("SYSLOG_IDENTIFIER=", Diagnostics::subsystem),
            join("QUORVEL_CATEGORY=", category)};
}

bool JournaldSink::isPresent(const char* socket) {
    struct stat status {};
    return ::stat(socket, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool JournaldSink::send(std::string_view category, LogLevel level, std::string_view message) {
    if (!isPresent()) return false;
    auto entries = fields(category, level, message);
    std::vector<iovec> vectors;
    vectors.reserve(entries.size());
    for (auto& entry : entries) vectors.push_back(iovec{entry.data(), entry.size()});
    return sd_journal_sendv(vectors.data(), static_cast<int>(vectors.size())) >= 0;
}

void JournaldSink::write(std::string_view category, LogLevel level, std::string_view message) {
    // A journal that cannot be reached drops the line; logging never fails its caller.
    (void)send(category, level, message);
}

namespace {

// One write per line, so that lines of several threads do not interleave; a failed write is
// dropped like a line the journal did not take.
void writeStandardError(std::string_view line) {
    while (!line.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        line.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

SystemLogSink::SystemLogSink()
    : SystemLogSink(
          Outputs{&JournaldSink::send, &writeStandardError, ::isatty(STDERR_FILENO) == 1}) {}

SystemLogSink::SystemLogSink(Outputs outputs) : outputs_(std::move(outputs)) {}

void SystemLogSink::write(std::string_view category, LogLevel level, std::string_view message) {
    const bool journalled = outputs_.journal(category, level, message);
    if (!journalled || outputs_.standardErrorIsTerminal)
        outputs_.standardError(standardErrorLine(category, level, message));
}

std::string SystemLogSink::standardErrorLine(std::string_view category, LogLevel level,
                                             std::string_view message) {
    return join(Diagnostics::subsystem, " ", category, " ", rawValue(level), ": ", message, "\n");
}

void LogChannel::info(std::string_view message) const {
    Diagnostics::sink()->write(category_, LogLevel::info, message);
}

void LogChannel::error(std::string_view message) const {
    Diagnostics::sink()->write(category_, LogLevel::error, message);
}

void Diagnostics::setSink(std::shared_ptr<LogSink> sink) {
    auto& current = slot();
    std::lock_guard lock(current.mutex);
    current.sink = std::move(sink);
}

std::shared_ptr<LogSink> Diagnostics::sink() {
    auto& current = slot();
    std::lock_guard lock(current.mutex);
    if (!current.sink) current.sink = std::make_shared<SystemLogSink>();
    return current.sink;
}

namespace captureLog {

std::string observing(std::optional<std::string_view> bundleID) {
    return join("observing ", orQuestionMark(bundleID));
}

std::string observerCreateFailed(std::optional<std::string_view> bundleID, int code) {
    return join("AXObserverCreate failed for ", orQuestionMark(bundleID), ": ",
                std::to_string(code));
}

std::string addNotificationRefused(std::optional<std::string_view> bundleID, int code) {
    return join("AXObserverAddNotification refused for ", orQuestionMark(bundleID), ": ",
                std::to_string(code));
}

std::string selectionChanged(bool holdsText) {
    return join("selection changed: ", holdsText ? "text" : "empty");
}

std::string readingSelectionFailed(std::string_view error) {
    return join("reading the selection failed: ", error);
}

std::string givingUpObservingPid(long long pid) {
    return "giving up observing pid " + std::to_string(pid);
}

std::string fieldSignature(std::optional<std::string_view> role,
                           std::optional<std::string_view> subrole,
                           std::optional<std::string_view> identifier) {
    return join("field signature: role=", orDash(role), " subrole=", orDash(subrole),
                " id=", orDash(identifier));
}

std::string readingFieldSignatureFailed(std::string_view error) {
    return join("reading the field signature failed: ", error);
}

std::string resetSucceeded(std::string_view service) {
    return join("accessibility reset ", service, " succeeded");
}

std::string resetFailed(std::string_view service, int exitStatus) {
    return join("accessibility reset ", service, " failed: ", std::to_string(exitStatus));
}

}  // namespace captureLog

namespace engineLog {

std::string localTooShort(long long characters, long long minimum) {
    return join("detection: local (", std::to_string(characters), " chars, floor is ",
                std::to_string(minimum), ")");
}

std::string cacheHit(std::string_view level) {
    return join("detection: cache hit, level ", level);
}

std::string cloudAnswered(std::string_view level, double score, long long signalCount) {
    return join("detection: cloud answered level ", level, " score ", fixedSix(score), " signals ",
                std::to_string(signalCount));
}

std::string cloudFailed(std::string_view description) {
    return join("detection: cloud failed, falling back to local \u2014 ", description);
}

std::string rewriteFailed(std::string_view provider, std::string_view message) {
    return join("rewrite: ", provider, " failed \u2014 ", message);
}

}  // namespace engineLog

}  // namespace tone
