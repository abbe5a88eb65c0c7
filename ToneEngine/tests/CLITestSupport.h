#pragma once
// Shared helpers of the agent tests: a temporary folder, draining a run's stream, and checks
// on the processes and descriptors a run leaves behind.

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ToneEngine/CLIRunning.h"

namespace tone::testing {

/// A fresh folder (mode 0700) removed with its contents at the end of the test.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

/// Everything a run's stream delivered.
struct RunResult {
    std::vector<std::string> lines;
    std::optional<CLIOutputFinished> finished;
    std::optional<ProviderError> error;
    int elementsAfterFinished = 0;
};

inline RunResult drain(CLIOutputStream stream) {
    RunResult result;
    for (;;) {
        auto event = stream.next();
        if (auto* error = std::get_if<2>(&event)) {
            result.error = *error;
            return result;
        }
        if (std::holds_alternative<StreamFinished>(event)) return result;
        const auto& output = std::get<0>(event);
        if (result.finished) ++result.elementsAfterFinished;
        if (auto* line = std::get_if<CLIOutputLine>(&output))
            result.lines.push_back(line->text);
        else
            result.finished = std::get<CLIOutputFinished>(output);
    }
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeExecutable(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), 0755);
}

/// Fields of /proc/<pid>/stat after the command name: state, ppid, pgrp.
struct ProcStat {
    char state = '?';
    int ppid = 0;
    int pgrp = 0;
};

inline std::optional<ProcStat> procStat(int pid) {
    const auto text = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = text.rfind(')');
    if (text.empty() || close == std::string::npos) return std::nullopt;
    std::istringstream rest(text.substr(close + 2));
    ProcStat stat;
    rest >> stat.state >> stat.ppid >> stat.pgrp;
    return stat;
}

/// Live processes (zombies count as gone) in process group `group`, and our own children in
/// any state, counted from the process table.
struct ProcessCount {
    int liveInGroup = 0;
    int ourChildren = 0;
};

inline ProcessCount countProcesses(int group) {
    ProcessCount count;
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        const auto stat = procStat(pid);
        if (!stat) continue;
        if (group > 0 && stat->pgrp == group && stat->state != 'Z') ++count.liveInGroup;
        if (stat->ppid == ::getpid()) ++count.ourChildren;
    }
    if (proc) ::closedir(proc);
    return count;
}

/// Waits (at most `limit`) until the group has no live member and we have no child left.
inline bool waitUntilGone(int group,
                          std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto count = countProcesses(group);
        if (count.liveInGroup == 0 && count.ourChildren == 0) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline int openDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

}  // namespace tone::testing
