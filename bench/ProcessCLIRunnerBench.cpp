// Time from `run` to the first line and to the end of the stream for a trivial child, beside
// the same child started with posix_spawn, read through a pipe and reaped by hand.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "ToneEngine/ProcessCLIRunner.h"

namespace {

using Clock = std::chrono::steady_clock;

const tone::CLIInvocation trivial{"/bin/echo", {"hi"}, {{"PATH", "/usr/bin:/bin"}},
                                  "/",         "",     std::chrono::seconds(10)};

void drainRest(tone::CLIOutputStream& stream) {
    while (stream.next().index() == 0) {
    }
}

// Both figures come from the same runs: the iteration time is `run` to the end of the stream
// (child reaped, every descriptor closed), the counter "first_line_us" the mean time from
// `run` to the first line. Timed separately, load on the machine could order them wrongly.
void runnerToFirstLineAndEnd(benchmark::State& state) {
    const tone::ProcessCLIRunner runner;
    double firstLine = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            auto stream = runner.run(trivial);
            benchmark::DoNotOptimize(stream.next());
            firstLine += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            drainRest(stream);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["first_line_us"] =
        benchmark::Counter(firstLine, benchmark::Counter::kAvgIterations);
}

// The floor: spawn, read until end of input, waitpid; nothing else.
void spawnByHand(benchmark::State& state) {
    char* argv[] = {const_cast<char*>("/bin/echo"), const_cast<char*>("hi"), nullptr};
    char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    for (auto _ : state) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) state.SkipWithError("pipe");
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        pid_t pid = 0;
        ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        char buffer[256];
        while (::read(fds[0], buffer, sizeof buffer) > 0) {
        }
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
}

}  // namespace

BENCHMARK(runnerToFirstLineAndEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(spawnByHand)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
