#pragma once
// The Qt main thread: the executor that ToneCore's streams use to reach it, and the debug
// check that every object bound to it makes.

#include <QCoreApplication>
#include <QThread>

namespace tone {

/// Installs ToneCore's main-thread executor as a queued call on the Qt application object.
/// Needs a QCoreApplication; call once at start-up (tests call it from their application).
void installQtMainThreadExecutor();

/// True on the thread of the Qt application object (or when there is none yet).
inline bool isOnMainThread() {
    auto* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace tone

/// Debug builds stop when a main-thread object is used from another thread.
#define TONE_ASSERT_MAIN_THREAD() \
    Q_ASSERT_X(::tone::isOnMainThread(), Q_FUNC_INFO, "called off the main thread")
