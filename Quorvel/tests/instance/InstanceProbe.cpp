// The start of quorvel without its desktop, for the single-instance tests: the same lock, bus
// name and hand-over as main(), then a stand-in for building the services and an event loop.
//   InstanceProbe start LOCK-FILE BUILD-MS RUN-MS
//       claims the instance; when it runs, prints "running", waits BUILD-MS as if building
//       its services, then answers requests for RUN-MS, printing "open settings" for each.
//       Prints "handed over" when it asked the running one; a refusal goes to stderr and the
//       log (echoed as "log: ...") with exit status 1.
//   InstanceProbe squat SECONDS [silent]
//       owns com.vq.Quorvel without being Quorvel: its event loop answers every call with an
//       error, or with "silent" never runs, so calls go unanswered. Prints "squatting".

#include "SingleInstance.h"

#include "ToneCore/Diagnostics.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

struct EchoSink final : tone::LogSink {
    void write(std::string_view category, tone::LogLevel, std::string_view message) override {
        std::printf("log: %.*s: %.*s\n", static_cast<int>(category.size()), category.data(),
                    static_cast<int>(message.size()), message.data());
        std::fflush(stdout);
    }
};

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int start(QCoreApplication& app, const char* lockFile, int buildMs, int runMs) {
    tone::InstanceService service;
    const auto claim = tone::claimInstance(lockFile, service);
    if (claim.outcome == tone::InstanceClaim::Outcome::handedOver) {
        say("handed over");
        return 0;
    }
    if (claim.outcome == tone::InstanceClaim::Outcome::refused) {
        tone::reportRefusal(claim.message);
        return 1;
    }
    say("running");
    std::this_thread::sleep_for(std::chrono::milliseconds(buildMs));
    service.setOpenSettings([] { say("open settings"); });
    QTimer::singleShot(runMs, &app, &QCoreApplication::quit);
    return app.exec();
}

int squat(QCoreApplication& app, int seconds, bool silent) {
    auto bus = QDBusConnection::sessionBus();
    // Silent: an object at the instance's path takes each call to the blocked main thread, so
    // none is answered. Answering: no object, so the bus connection answers each with an error.
    tone::InstanceService decoy;
    if (silent)
        bus.registerObject(QString::fromLatin1(tone::instancePath), &decoy,
                           QDBusConnection::ExportAllSlots);
    if (!bus.registerService(QString::fromLatin1(tone::instanceService))) {
        std::fprintf(stderr, "could not take the name\n");
        return 2;
    }
    say("squatting");
    if (silent) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        return 0;
    }
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tone::Diagnostics::setSink(std::make_shared<EchoSink>());
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "start" && argc == 5) {
        return start(app, argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (mode == "squat" && (argc == 3 || argc == 4)) {
        return squat(app, std::atoi(argv[2]), argc == 4 && std::string(argv[3]) == "silent");
    }
    std::fprintf(stderr,
                 "usage: InstanceProbe start LOCK-FILE BUILD-MS RUN-MS | squat SECONDS [silent]\n");
    return 2;
}
