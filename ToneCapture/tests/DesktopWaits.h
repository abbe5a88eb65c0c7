#pragma once
// Waiting in the desktop tests: the Qt event loop keeps running (our clipboard content and
// AT-SPI events live on it), and every wait polls for its condition with a bound generous
// enough for a loaded machine.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace tone::test {

/// Bound of a wait for something the desktop does (a window, a focus change, a paste).
constexpr int desktopWaitMs = 15000;

inline void pump(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

template <class Condition>
bool waitUntil(Condition&& condition, int milliseconds = desktopWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        if (condition()) return true;
        pump(20);
    }
    return condition();
}

}  // namespace tone::test
