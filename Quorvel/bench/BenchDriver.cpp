// The driver of the application benchmark, in one process so that every interval is stamped
// from the X server's and the accessibility bus's own events:
//   startup SECONDS PROGRAM [ARGS...]  starts PROGRAM, prints the milliseconds until its tray
//                                      icon is mapped inside trayer, then ends it (SIGTERM)
//   rewrites COUNT SAMPLES QUORVEL-PID with the text editor focused, COUNT times: Ctrl+A,
//                                      Ctrl+Shift+T until the lion's window maps ("shortcut I
//                                      MS"), the pointer over the first tone row, then a click
//                                      until the editor reports the inserted rewrite ("pick I
//                                      MS"), Escape; after each rewrite count in SAMPLES
//                                      (comma separated) the resident memory of QUORVEL-PID
//                                      ("rss N KB")

#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/LionView.h"

#include "TextEvents.h"
#include "XSession.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace tone::bench;

// Every wait of the driver, in seconds.
constexpr double exitTimeout = 10;
constexpr double selectSettle = 0.15;  // the editor applies Ctrl+A before the shortcut
constexpr double lionTimeout = 5;
constexpr double hoverSettle = 0.1;  // the row under the pointer is highlighted before the click
constexpr double replaceTimeout = 10;
constexpr double dismissTimeout = 5;
constexpr double memorySettle = 3;  // the receipt fades and freed memory is returned
// The fake engine's answers all contain this text.
constexpr const char* rewriteMarker = "Rewritten";

void stop(pid_t child) {
    kill(child, SIGTERM);
    const auto start = Clock::now();
    while (waitpid(child, nullptr, WNOHANG) == 0) {
        if (millisecondsSince(start) > exitTimeout * 1000) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return;
        }
        usleep(10'000);
    }
}

int startup(double seconds, char** program) {
    XSession session;
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(program[0], program);
        _exit(127);
    }
    const auto icon =
        session.waitForMap([&](Window w) { return session.isInsideTrayer(w); }, seconds);
    const double took = millisecondsSince(start);
    stop(child);
    if (!icon) return 1;
    std::printf("%.1f\n", took);
    return 0;
}

long residentKB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

std::set<int> parseSamples(const std::string& text) {
    std::set<int> samples;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');)
        samples.insert(std::atoi(item.c_str()));
    return samples;
}

bool failed(int round, const char* what) {
    std::fprintf(stderr, "round %d: %s\n", round, what);
    return false;
}

bool isLion(XSession& session, Window window) {
    return session.title(window) == "Quorvel lion";
}

// One rewrite; false when a step did not happen in time.
bool rewriteOnce(XSession& session, TextEvents& text, int round) {
    session.keys({"Control_L", "a"});
    session.runUntil([] { return false; }, selectSettle);
    const auto pressed = session.keys({"Control_L", "Shift_L", "t"});
    const auto lion = session.waitForMap([&](Window w) { return isLion(session, w); }, lionTimeout);
    if (!lion) return failed(round, "the lion's window did not map");
    std::printf("shortcut %d %.1f\n", round, millisecondsSince(pressed));
    const WindowBox box = session.box(*lion);
    // The window is the menu plus the shadow margin, none without a compositing manager.
    const int margin = (box.width - static_cast<int>(tone::LionMetrics::menuWidth)) / 2;
    session.movePointer(
        box.x + margin + 100,
        box.y + margin + int(tone::LionMetrics::firstRowTop + tone::LionMetrics::rowHeight / 2));
    session.runUntil([] { return false; }, hoverSettle);
    text.arm(rewriteMarker);
    const auto picked = session.click();
    if (!session.runUntil([&] { return text.seen().has_value(); }, replaceTimeout))
        return failed(round, "the editor reported no rewritten text");
    std::printf("pick %d %.1f\n", round,
                std::chrono::duration<double, std::milli>(*text.seen() - picked).count());
    session.keys({"Escape"});
    session.waitForUnmap(*lion, dismissTimeout);
    return true;
}

int rewrites(int count, const std::set<int>& samples, pid_t quorvel) {
    XSession session;
    TextEvents text;
    for (int round = 1; round <= count; ++round) {
        if (!rewriteOnce(session, text, round)) return 1;
        if (samples.count(round)) {
            session.runUntil([] { return false; }, memorySettle);
            std::printf("rss %d %ld\n", round, residentKB(quorvel));
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "startup" && argc > 3) return startup(std::atof(argv[2]), argv + 3);
    if (mode == "rewrites" && argc == 5)
        return rewrites(std::atoi(argv[2]), parseSamples(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr,
                 "usage: %s startup SECONDS PROGRAM [ARGS...] | rewrites COUNT SAMPLES PID\n",
                 argv[0]);
    return 2;
}
