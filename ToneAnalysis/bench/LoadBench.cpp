// What the offline tone meter costs the first time each language is measured, as the
// program measures it: on one worker thread that lives on, two messages of each language of the
// benchmark corpus in turn, then one selection of unknown language ("Fix it by noon."). Prints
// per step the worker's CPU time for the step's first message (which reads and compiles the
// lists) and the page faults it took, the CPU time for its second, and the process's resident
// memory afterwards.
//
// Usage: ToneAnalysisLoadBench [--fallback-first] [--languages en,de,...]
// --fallback-first measures the unknown-language selection before any language.

#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A line of /proc/self/status in kB: "VmRSS", or its parts "RssAnon" (the heap) and "RssFile"
// (mapped files, shared with other processes).
long statusKB(std::string_view key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
            return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

long residentKB() {
    return statusKB("VmRSS");
}

// Page faults the calling thread took: on a virtual machine each costs tens of microseconds,
// which first-use times include.
long threadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One thread that runs jobs one at a time, as the program's analysis worker does.
class Worker {
public:
    Worker() : thread_([this] { loop(); }) {}
    ~Worker() {
        run({});
        thread_.join();
    }
    // Runs `job` on the worker and waits for it; an empty job ends the worker.
    void run(std::function<void()> job) {
        std::unique_lock lock(mutex_);
        job_ = std::move(job);
        pending_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !pending_; });
    }

private:
    void loop() {
        for (;;) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return pending_; });
            const bool last = !job_;
            if (job_) job_();
            pending_ = false;
            changed_.notify_all();
            if (last) return;
        }
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool pending_ = false;
    std::thread thread_;
};

std::map<std::string, std::vector<std::string>> corpusByLanguage() {
    std::ifstream in(QUORVEL_BENCH_CORPUS);
    const auto json = nlohmann::json::parse(in);
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& m : json.at("short"))
        out[m.at("language").get<std::string>()].push_back(m.at("text").get<std::string>());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    bool fallbackFirst = false;
    std::vector<std::string> languages;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fallback-first") {
            fallbackFirst = true;
        } else if (arg == "--languages" && i + 1 < argc) {
            std::stringstream list(argv[++i]);
            for (std::string code; std::getline(list, code, ',');) languages.push_back(code);
        } else {
            std::fprintf(stderr, "usage: %s [--fallback-first] [--languages en,de,...]\n", argv[0]);
            return 2;
        }
    }
    const auto corpus = corpusByLanguage();
    if (languages.empty())
        for (const auto& [code, messages] : corpus) languages.push_back(code);

    Worker worker;
    const tone::LexiconToneAnalyzer analyzer;
    const long idle = residentKB();
    const long idleFile = statusKB("RssFile");
    std::printf("%-8s %12s %8s %12s %12s %12s %12s\n", "step", "first (ms)", "faults",
                "second (ms)", "RSS (kB)", "over idle", "of it files");
    std::printf("%-8s %12s %8s %12s %12ld %12d %12d\n", "idle", "-", "-", "-", idle, 0, 0);
    const auto step = [&](const std::string& name, const std::string& language,
                          const std::string& first, const std::string& second) {
        double firstMs = 0, secondMs = 0;
        long faults = 0;
        worker.run([&] {
            double start = threadCpuMs();
            faults = threadFaults();
            (void)analyzer.analyze(first, language);
            firstMs = threadCpuMs() - start;
            faults = threadFaults() - faults;
            start = threadCpuMs();
            (void)analyzer.analyze(second, language);
            secondMs = threadCpuMs() - start;
        });
        const long rss = residentKB();
        std::printf("%-8s %12.1f %8ld %12.2f %12ld %12ld %12ld\n", name.c_str(), firstMs, faults,
                    secondMs, rss, rss - idle, statusKB("RssFile") - idleFile);
        std::fflush(stdout);
    };
    const auto unknown = [&] { step("unknown", "", "Fix it by noon.", "You idiot"); };
    if (fallbackFirst) unknown();
    for (const auto& code : languages) {
        const auto it = corpus.find(code);
        if (it == corpus.end() || it->second.size() < 2) continue;
        step(code, code, it->second[0], it->second[1]);
    }
    if (!fallbackFirst) unknown();
    return 0;
}
