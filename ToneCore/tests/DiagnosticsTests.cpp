/*
 * Follows a log line from a Diagnostics channel to its sink and on to the journal or standard
 * error. The channels write to one sink shared by the whole process, which the fixture swaps for a
 * recording one and puts back afterwards. The message builders, journal fields and output choice
 * are also tested on their own, without that shared sink. The last test replaces the sink while
 * several threads are writing.
 */
#include "ToneCore/Diagnostics.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace tone;

namespace {

// Holds its own strings, because the views passed to write need not outlive the call.
struct Line {
    std::string category;
    LogLevel level;
    std::string message;
    bool operator==(const Line&) const = default;
};

// Records lines in the order they arrive. The lock is needed because the threaded test calls write
// from several threads at once.
class FakeSink final : public LogSink {
public:
    void write(std::string_view category, LogLevel level, std::string_view message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back({std::string(category), level, std::string(message)});
    }
    // Returns a copy made under the lock, so the caller can inspect it while writers go on adding
    // lines.
    std::vector<Line> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<Line> lines_;
};

class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override { Diagnostics::setSink(sink_); }
    // The sink is global, so without this later tests would keep writing into the fake one. A
    // fresh SystemLogSink is installed instead of saving the previous sink.
    void TearDown() override { Diagnostics::setSink(std::make_shared<SystemLogSink>()); }

    // The fixture is built anew for each test, so a test starts with no recorded lines.
    std::shared_ptr<FakeSink> sink_ = std::make_shared<FakeSink>();
};

}  // namespace

TEST_F(DiagnosticsTest, ChannelsWriteTheirCategoryAndLevel) {
    EXPECT_EQ(Diagnostics::subsystem, "vq.Quorvel");
    Diagnostics::capture.info(captureLog::selectionChanged(true));
    Diagnostics::engine.error(engineLog::cloudFailed("timed out"));
    Diagnostics::engine.info(engineLog::localModeOff);
    // The vector comparison checks number, order, category and level together, so a stray extra
    // line would fail too.
    EXPECT_EQ(sink_->lines(),
              (std::vector<Line>{
                  {"capture", LogLevel::info, "selection changed: text"},
                  {"engine", LogLevel::error,
                   "detection: cloud failed, falling back to local \xE2\x80\x94 timed out"},
                  {"engine", LogLevel::info, "detection: local (LLM mode off)"}}));
    EXPECT_EQ(Diagnostics::ui.category(), "ui");
}

TEST(DiagnosticsMessages, Texts) {
    // A missing application name prints as "?", while a missing part of a field signature prints
    // as "-". Scores have six decimals, so 0.25 becomes 0.250000 and a plain 1 becomes 1.000000.
    const std::pair<std::string, std::string> cases[] = {
        {captureLog::observing("org.gnome.Geary"), "observing org.gnome.Geary"},
        {captureLog::observing(std::nullopt), "observing ?"},
        {captureLog::observerCreateFailed(std::nullopt, -25204),
         "AXObserverCreate failed for ?: -25204"},
        {captureLog::addNotificationRefused("slack", -25205),
         "AXObserverAddNotification refused for slack: -25205"},
        {captureLog::selectionChanged(false), "selection changed: empty"},
        {captureLog::readingSelectionFailed("no text interface"),
         "reading the selection failed: no text interface"},
        {captureLog::givingUpObservingPid(4242), "giving up observing pid 4242"},
        {captureLog::fieldSignature("AXTextField", std::nullopt, "url"),
         "field signature: role=AXTextField subrole=- id=url"},
        {captureLog::fieldSignature(std::nullopt, std::nullopt, std::nullopt),
         "field signature: role=- subrole=- id=-"},
        {captureLog::readingFieldSignatureFailed("gone"),
         "reading the field signature failed: gone"},
        {captureLog::resetSucceeded("Accessibility"),
         "accessibility reset Accessibility succeeded"},
        {captureLog::resetFailed("Accessibility", 1),
         "accessibility reset Accessibility failed: 1"},
        {engineLog::localTooShort(3, 4), "detection: local (3 chars, floor is 4)"},
        {engineLog::cacheHit("heated"), "detection: cache hit, level heated"},
        {std::string(engineLog::askingCloudJudge), "detection: asking the cloud judge"},
        {engineLog::cloudAnswered("calm", 0.25, 2),
         "detection: cloud answered level calm score 0.250000 signals 2"},
        {engineLog::cloudAnswered("heated", 1, 0),
         "detection: cloud answered level heated score 1.000000 signals 0"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(DiagnosticsJournal, FieldsCarryIdentifierCategoryAndPriority) {
    // Fields are NAME=value strings in a fixed order, which the indexes 0 and 1 below depend on.
    // Priorities follow the syslog levels: 6 for information and 3 for errors.
    EXPECT_EQ(
        JournaldSink::fields("capture", LogLevel::info, "observing slack"),
        (std::vector<std::string>{"MESSAGE=observing slack", "PRIORITY=6",
                                  "SYSLOG_IDENTIFIER=vq.Quorvel", "QUORVEL_CATEGORY=capture"}));
    EXPECT_EQ(JournaldSink::fields("engine", LogLevel::error, "x")[1], "PRIORITY=3");
    // A message with printf directives is written as it stands.
    EXPECT_EQ(JournaldSink::fields("engine", LogLevel::info, "100%s done")[0],
              "MESSAGE=100%s done");
}

// Without journald (or started from a terminal) the lines must still be seen somewhere.
TEST(DiagnosticsSystemLog, StandardErrorWhenATerminalOrWhenTheJournalRefuses) {
    struct Case {
        // The value the fake journal returns: true means it took the line, false that it refused.
        bool journalTakes;
        bool terminal;
        int standardErrorLines;
    };
    // Just the first row stays silent on standard error: the journal took the line and no terminal
    // is attached. With a terminal the line is shown even when the journal has it, and with both
    // reasons present it still appears once.
    const Case cases[] = {{true, false, 0}, {true, true, 1}, {false, false, 1}, {false, true, 1}};
    for (const Case& c : cases) {
        int journalled = 0;
        std::vector<std::string> errorLines;
        // Both lambdas hold references to the counters above, so those must be declared before the
        // sink and outlive it.
        SystemLogSink sink(SystemLogSink::Outputs{
            [&](std::string_view, LogLevel, std::string_view) {
                ++journalled;
                return c.journalTakes;
            },
            [&](std::string_view line) { errorLines.emplace_back(line); }, c.terminal});
        sink.write("capture", LogLevel::error, "reading the selection failed: gone");
        // The journal is tried exactly once in each row, even when a terminal will show the line
        // anyway.
        EXPECT_EQ(journalled, 1);
        ASSERT_EQ(static_cast<int>(errorLines.size()), c.standardErrorLines)
            << "journal " << c.journalTakes << ", terminal " << c.terminal;
        if (!errorLines.empty()) {
            // The line ends with its own newline, so an output function need not add one.
            EXPECT_EQ(errorLines[0],
                      "vq.Quorvel capture error: reading the selection failed: gone\n");
        }
    }
    // The percent sign must come through untouched, which means the message is not used as a
    // format string.
    EXPECT_EQ(SystemLogSink::standardErrorLine("engine", LogLevel::info, "100%s done"),
              "vq.Quorvel engine info: 100%s done\n");
}

// libsystemd takes a line for a journal socket that does not exist as written.
TEST(DiagnosticsJournal, PresentOnlyWhereASocketListens) {
    // The process id in the name keeps test runs that overlap from sharing a folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("quorvel-journal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto socketPath = folder / "socket";
    const auto plainFile = folder / "file";
    std::ofstream(plainFile) << "x";
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    // The address was zeroed above and the copy leaves out the last byte, so the path stays
    // terminated at any length.
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    // Binding is what creates the socket entry in the folder. A datagram socket needs no listen
    // call, and it must remain open while isPresent looks for it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    EXPECT_TRUE(JournaldSink::isPresent(socketPath.c_str()));
    EXPECT_FALSE(JournaldSink::isPresent((folder / "missing").c_str()));
    // The file exists, so this fails an implementation that checks only for existence.
    EXPECT_FALSE(JournaldSink::isPresent(plainFile.c_str()));
    ::close(fd);
    // Closing a bound socket leaves its entry on disk, so the folder is removed with it.
    std::filesystem::remove_all(folder);
}

TEST_F(DiagnosticsTest, WritesFromManyThreadsWhileTheSinkIsReplaced) {
    auto second = std::make_shared<FakeSink>();
    constexpr int kThreads = 6;
    constexpr int kLines = 200;
    // jthread joins in its destructor, which the clear below relies on.
    std::vector<std::jthread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([] {
            for (int i = 0; i < kLines; ++i) Diagnostics::engine.info(engineLog::askingCloudJudge);
        });
    }
    // Runs while writers may be at any point, so how the lines divide between the two sinks
    // changes from run to run.
    Diagnostics::setSink(second);
    // Destroys the threads and so waits for them. Counting before this could miss lines still
    // being written.
    writers.clear();
    // Six threads of 200 lines make 1200. Just the sum is fixed: a line lost or written twice
    // during the swap would change it.
    EXPECT_EQ(sink_->lines().size() + second->lines().size(),
              static_cast<std::size_t>(kThreads * kLines));
}
