#pragma once
// The program's diagnostic log: three channels (capture, engine, ui) under the subsystem
// "vq.Quorvel", written to journald with SYSLOG_IDENTIFIER=vq.Quorvel and the channel as the
// QUORVEL_CATEGORY field (read with `journalctl -f -t vq.Quorvel`), and to standard error as
// well when that is a terminal or the journal cannot be reached. Info and error levels only.
// Callers build the line with the message functions below; no message ever carries selected
// text, so none of them takes it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tone {

enum class LogLevel { info, error };

std::string_view rawValue(LogLevel level);
std::optional<LogLevel> logLevelFromRawValue(std::string_view raw);

/// Where log lines go. Implementations must be safe to call from any thread.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(std::string_view category, LogLevel level, std::string_view message) = 0;
};

/// Writes to the systemd journal; a journal that cannot be reached drops the line.
class JournaldSink final : public LogSink {
public:
    void write(std::string_view category, LogLevel level, std::string_view message) override;
    /// Sends one line; false when the journal did not take it or is not there at all.
    static bool send(std::string_view category, LogLevel level, std::string_view message);
    /// Whether a journal listens at the socket: libsystemd reports a line sent to a socket
    /// that does not exist as written, so a system without journald is told apart here.
    static bool isPresent(const char* socket = "/run/systemd/journal/socket");

    /// The journal fields of one line: MESSAGE, PRIORITY (6 info, 3 error), SYSLOG_IDENTIFIER
    /// and QUORVEL_CATEGORY.
    static std::vector<std::string> fields(std::string_view category, LogLevel level,
                                           std::string_view message);
};

/// The program's sink: every line goes to the journal, and to standard error as well when
/// standard error is a terminal (`quorvel` started from one) or when the journal did not take
/// the line (a desktop without systemd's journal). A line reaches standard error once.
class SystemLogSink final : public LogSink {
public:
    struct Outputs {
        /// Sends one line to the journal; false when it was not taken.
        std::function<bool(std::string_view category, LogLevel level, std::string_view message)>
            journal;
        /// Writes one whole line, its line break included.
        std::function<void(std::string_view line)> standardError;
        bool standardErrorIsTerminal = false;
    };

    /// The journal and file descriptor 2, whose being a terminal is read once, here.
    SystemLogSink();
    explicit SystemLogSink(Outputs outputs);
    void write(std::string_view category, LogLevel level, std::string_view message) override;

    /// "vq.Quorvel capture error: message" and a line break.
    static std::string standardErrorLine(std::string_view category, LogLevel level,
                                         std::string_view message);

private:
    Outputs outputs_;
};

/// One named channel. Cheap to copy; writes go to the sink installed at the moment of writing.
class LogChannel {
public:
    constexpr explicit LogChannel(std::string_view category) : category_(category) {}

    std::string_view category() const { return category_; }
    void info(std::string_view message) const;
    void error(std::string_view message) const;

private:
    std::string_view category_;
};

struct Diagnostics {
    static constexpr std::string_view subsystem = "vq.Quorvel";

    /// Selection capture, observation and permission reset.
    static constexpr LogChannel capture{"capture"};
    /// The tone-meter pipeline and failed rewrites.
    static constexpr LogChannel engine{"engine"};
    /// Declared; nothing writes to it.
    static constexpr LogChannel ui{"ui"};

    /// Replaces the sink (tests install a fake); nothing restores the system sink.
    static void setSink(std::shared_ptr<LogSink> sink);
    /// The sink in use: a SystemLogSink unless another was installed.
    static std::shared_ptr<LogSink> sink();
};

/// Lines of the "capture" channel. A missing bundle identifier is written as "?".
namespace captureLog {
std::string observing(std::optional<std::string_view> bundleID);
std::string observerCreateFailed(std::optional<std::string_view> bundleID, int code);
std::string addNotificationRefused(std::optional<std::string_view> bundleID, int code);
/// "selection changed: text" or "... empty"; only whether the selection holds text.
std::string selectionChanged(bool holdsText);
std::string readingSelectionFailed(std::string_view error);
std::string givingUpObservingPid(long long pid);
/// Each part "-" when absent.
std::string fieldSignature(std::optional<std::string_view> role,
                           std::optional<std::string_view> subrole,
                           std::optional<std::string_view> identifier);
std::string readingFieldSignatureFailed(std::string_view error);
std::string resetSucceeded(std::string_view service);
std::string resetFailed(std::string_view service, int exitStatus);
}  // namespace captureLog

/// Lines of the "engine" channel, written by the tone-meter pipeline and the rewrite engine.
namespace engineLog {
inline constexpr std::string_view localModeOff = "detection: local (LLM mode off)";
inline constexpr std::string_view askingCloudJudge = "detection: asking the cloud judge";
std::string localTooShort(long long characters, long long minimum);
std::string cacheHit(std::string_view level);
/// The score with six decimals, always with a point whatever the locale.
std::string cloudAnswered(std::string_view level, double score, long long signalCount);
std::string cloudFailed(std::string_view description);
/// A rewrite that failed: the back end's raw name and the whole message, line breaks kept.
/// The caller has taken the selected text out of the message.
std::string rewriteFailed(std::string_view provider, std::string_view message);
}  // namespace engineLog

}  // namespace tone
