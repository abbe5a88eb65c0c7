#include "ToneUI/lion/MainThread.h"

#include "ToneCore/MainThread.h"

#include <QMetaObject>

namespace tone {

void installQtMainThreadExecutor() {
    setMainThreadExecutor([](std::function<void()> work) {
        auto* app = QCoreApplication::instance();
        if (app == nullptr) return;  // the application is gone: nothing runs any more
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    });
}

}  // namespace tone
