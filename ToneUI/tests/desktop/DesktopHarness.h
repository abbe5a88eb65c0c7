#pragma once
// Helpers of the desktop tests that run inside run-lion-desktop-session.sh: waiting while the
// Qt event loop runs, xdotool, and the text fixture application driven over its standard input.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointF>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <optional>

namespace tone::desktop {

inline constexpr int waitMs = 15000;

/// Runs the event loop until `condition` holds or `ms` have passed; the last answer.
inline bool waitUntil(const std::function<bool()>& condition, int ms = waitMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return condition();
}

inline void pump(int ms) {
    waitUntil([] { return false; }, ms);
}

/// One xdotool call; its trimmed output.
inline QString tool(const QStringList& arguments) {
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(waitMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// One xdotool call: "mousemove --sync" can wait for a motion event that never comes.
inline void clickAt(QPointF point) {
    tool({"mousemove", QString::number(qRound(point.x())), QString::number(qRound(point.y())),
          "click", "1"});
}

/// The text fixture (QUORVEL_LION_FIXTURE): "set TEXT", "select START LENGTH", "get",
/// "escapes"; each command's answer, or none when it did not answer in time.
class TextFixture {
public:
    bool start() {
        process_.start(qEnvironmentVariable("QUORVEL_LION_FIXTURE"), {});
        return process_.waitForStarted(waitMs) && command("").has_value();
    }
    ~TextFixture() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(2000)) process_.kill();
        process_.waitForFinished(2000);
    }
    std::optional<QString> command(const QString& line) {
        if (!line.isEmpty()) process_.write((line + "\n").toUtf8());
        QString answer;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < waitMs) {
            while (process_.canReadLine()) {
                const QString read = QString::fromUtf8(process_.readLine()).chopped(1);
                if (read == "ready") return answer;
                if (read.startsWith("text ")) answer = read.mid(5);
            }
            process_.waitForReadyRead(20);
            QCoreApplication::processEvents();
        }
        return std::nullopt;
    }
    /// The fixture's top-level window, as xdotool names it.
    QString window() {
        return tool({"search", "--sync", "--pid", QString::number(process_.processId())})
            .split('\n')
            .last();
    }

private:
    QProcess process_;
};

}  // namespace tone::desktop
