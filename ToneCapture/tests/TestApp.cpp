/*
 * Creates one shared QGuiApplication on the first call.
 */
#include "Fakes.h"

namespace tone::test {

QGuiApplication& app() {
    // Qt requires argc and argv to outlive the application.
    static int argc = 1;
    static char name[] = "ToneCaptureTests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return *instance;
}

}  // namespace tone::test
