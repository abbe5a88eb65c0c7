#include "ToneEngine/CLIInvocation.h"

namespace tone {

namespace {

// The folder of the executable: its path less the last component. A bare name has no folder
// ("."), a path ending in "/" keeps everything before that slash.
std::string folderOf(const std::string& executable) {
    auto end = executable.size();
    if (end > 1 && executable.back() == '/') --end;
    const auto slash = executable.rfind('/', end - 1);
    if (slash == std::string::npos || end == 0) return ".";
    if (slash == 0) return "/";
    return executable.substr(0, slash);
}

}  // namespace

std::map<std::string, std::string> CLIEnvironment::make(const std::string& executable,
                                                        const std::string& home,
                                                        const std::string& user) {
    const auto path = folderOf(executable) + ":/usr/local/bin:/opt/homebrew/bin:/usr/bin:/bin";
    return {{"PATH", path}, {"HOME", home}, {"USER", user}, {"LANG", "en_US.UTF-8"}};
}

}  // namespace tone
