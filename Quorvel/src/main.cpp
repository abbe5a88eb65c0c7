// Quorvel: the tray program. One instance per user: the lock and the bus name are taken
// before any store is opened; a second launch asks the running one to open its settings and
// ends.

#include "AppDelegate.h"
#include "SingleInstance.h"
#include "WorkerCalls.h"

#include "ToneStorage/KeychainAPIKeyStore.h"
#include "ToneUI/lion/MainThread.h"

#include <QApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop from the main thread, without the quit notice.
void watchTerminationSignals(tone::AppDelegate& delegate) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &delegate);
    QObject::connect(notifier, &QSocketNotifier::activated, &delegate, [&delegate] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        delegate.setQuitReason(tone::QuitReason::signalled);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(quorvel);  // the icon lives in the static QuorvelApp library
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setDesktopFileName(QStringLiteral("com.vq.Quorvel"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvel/com.vq.Quorvel.svg")));

    const auto lockFile = tone::InstanceLock::defaultFile();
    if (!lockFile) {
        tone::reportRefusal(lockFile.error());
        return 1;
    }
    tone::InstanceService service;
    const auto claim = tone::claimInstance(lockFile.value(), service);
    if (claim.outcome == tone::InstanceClaim::Outcome::handedOver) return 0;
    if (claim.outcome == tone::InstanceClaim::Outcome::refused) {
        tone::reportRefusal(claim.message);
        return 1;
    }

    tone::installQtMainThreadExecutor();
    // Accessibility is turned on from the first-run window, which asks first.
    tone::AppDelegate delegate;
    service.setOpenSettings([&delegate] { delegate.openSettingsWindow(); });
    watchTerminationSignals(delegate);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&service] {
        tone::KeychainAPIKeyStore::cancelPendingCalls();
        service.setOpenSettings({});  // the delegate goes first
    });
    // Running judgements and agents end now, not at their own time-outs.
    QObject::connect(&app, &QCoreApplication::aboutToQuit,
                     [] { tone::workercalls::stopEngineWork(); });
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
