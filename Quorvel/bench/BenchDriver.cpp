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
//   tones FILE QUORVEL-PID              with the text editor focused, for each "label<TAB>text"
//                                      line of FILE: the text put in the editor through the
//                                      clipboard, Ctrl+A, Ctrl+Shift+T until the lion's window
//                                      maps, then until QUORVEL-PID's threads have been idle a
//                                      while (the tone meter has measured), Escape; prints
//                                      "tone LABEL CPU-MS RSS-KB ANON-KB FILE-KB LISTS-KB", the CPU
//                                      time of all its threads from the key press on and its
//                                      resident memory after, in all and of it the heap, mapped
//                                      files and the compiled word lists

#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/LionView.h"

#include "TextEvents.h"
#include "XSession.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
constexpr double memorySettle = 3;   // the receipt fades and freed memory is returned
constexpr double pasteSettle = 0.3;  // the editor has taken the pasted text
constexpr double idleQuiet = 0.4;    // no CPU used for this long: the tone meter is done
constexpr double idleTimeout = 15;
constexpr double idlePoll = 0.02;
constexpr double menuSettle = 0.5;  // the lion's menu opens, or closes
// quorvel's selection monitor reports a selection 0.3 s after it last changed; the lion's menu
// measures the selection last reported.
constexpr double selectionReported = 0.7;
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

// A line of /proc/PID/status in kB: "VmRSS", or its parts "RssAnon" and "RssFile" (pages of
// mapped files, shared with other processes).
long statusKB(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    }
    return -1;
}

long residentKB(pid_t pid) {
    return statusKB(pid, "VmRSS");
}

// The resident pages of the tone meter's compiled word lists ("lists.compiled") in kB.
long compiledListsKB(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/smaps");
    long total = 0;
    bool lists = false;
    for (std::string line; std::getline(maps, line);) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') != std::string::npos && line.find(' ') > line.find('-'))
            lists = line.ends_with("/lists.compiled");
        else if (lists && line.rfind("Rss:", 0) == 0)
            total += std::atol(line.c_str() + 4);
    }
    return total;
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

// The CPU time every thread of `pid` has used, in nanoseconds.
long long cpuNanoseconds(pid_t pid) {
    long long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream stat(task.path() / "schedstat");
        long long onCpu = 0;
        if (stat >> onCpu) total += onCpu;
    }
    return total;
}

bool putOnClipboard(const std::string& text) {
    FILE* xclip = popen("xclip -selection clipboard -i", "w");
    if (!xclip) return false;
    std::fwrite(text.data(), 1, text.size(), xclip);
    return pclose(xclip) == 0;
}

// One measure; false when a step did not happen in time.
bool toneOnce(XSession& session, TextEvents& events, const std::string& label,
              const std::string& text, pid_t quorvel) {
    if (!putOnClipboard(text)) return failed(0, "xclip did not take the text");
    session.keys({"Control_L", "a"});
    session.runUntil([] { return false; }, selectSettle);
    events.arm(text.substr(0, text.find(' ')));
    session.keys({"Control_L", "v"});
    if (!session.runUntil([&] { return events.seen().has_value(); }, replaceTimeout))
        return failed(0, "the editor reported no pasted text");
    session.runUntil([] { return false; }, pasteSettle);
    session.keys({"Control_L", "a"});
    session.runUntil([] { return false; }, selectionReported);
    const long long before = cpuNanoseconds(quorvel);
    session.keys({"Control_L", "Shift_L", "t"});
    // The lion's window maps anew, or, when its badge already shows beside the selection,
    // opens its menu in place.
    const auto lion = session.waitForMap([&](Window w) { return isLion(session, w); }, menuSettle);
    long long last = cpuNanoseconds(quorvel);
    auto quietSince = Clock::now();
    const auto start = Clock::now();
    while (millisecondsSince(quietSince) < idleQuiet * 1000) {
        if (millisecondsSince(start) > idleTimeout * 1000)
            return failed(0, "quorvel never settled");
        session.runUntil([] { return false; }, idlePoll);
        const long long now = cpuNanoseconds(quorvel);
        if (now != last) quietSince = Clock::now();
        last = now;
    }
    std::printf("tone %s %.1f %ld %ld %ld %ld\n", label.c_str(), double(last - before) / 1e6,
                residentKB(quorvel), statusKB(quorvel, "RssAnon"), statusKB(quorvel, "RssFile"),
                compiledListsKB(quorvel));
    std::fflush(stdout);
    session.keys({"Escape"});
    if (lion) session.waitForUnmap(*lion, dismissTimeout);
    session.runUntil([] { return false; }, menuSettle);
    return true;
}

int tones(const char* file, pid_t quorvel) {
    XSession session;
    TextEvents events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        if (!toneOnce(session, events, line.substr(0, tab), line.substr(tab + 1), quorvel))
            return 1;
    }
    return 0;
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
    if (mode == "tones" && argc == 4) return tones(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: %s startup SECONDS PROGRAM [ARGS...] | rewrites COUNT SAMPLES PID | "
                 "tones FILE PID\n",
                 argv[0]);
    return 2;
}
