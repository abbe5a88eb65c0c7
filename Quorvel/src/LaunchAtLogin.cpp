/*
 * Turns starting at login on by writing a desktop entry and off by deleting it. The file is the
 * only state: setEnabled builds its text through entryText, which quotes the program through
 * execLine, and isEnabled reads the file back. An edit made elsewhere therefore shows at the next
 * isEnabled call.
 */
#include "LaunchAtLogin.h"

#include "ToneStorage/PrivateFile.h"
#include "ToneStorage/StoragePaths.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace tone::launchatlogin {

std::filesystem::path entryFile() {
    return storagepaths::configHome() / "autostart" / "com.vq.Quorvel.desktop";
}

std::string execLine(std::string_view program) {
    // Inside a quoted argument, ", `, $ and \ take a backslash; the key file's own string rules
    // then double every backslash, and % must be written %%.
    std::string quoted = "\"";
    for (char c : program) {
        // One backslash in the path comes out as four: quoting makes it two, and the key file's
        // string rule doubles each.
        if (c == '\\') {
            quoted += "\\\\\\\\";
            continue;
        }
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        // A line break would end the Exec line in the middle of the quoted path, so it is dropped.
        if (c == '\n' || c == '\r') continue;
        quoted += c;
    }
    return quoted + "\"";
}

std::string entryText(std::string_view program) {
    return "[Desktop Entry]\nType=Application\nName=Quorvel\nComment=Rewrite the tone of selected "
           "text\n"
           "Exec=" +
           execLine(program) +
           "\nIcon=com.vq.Quorvel\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

bool isEnabled(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line))
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    return true;
}

std::optional<std::string> setEnabled(bool enabled, std::string_view program,
                                      const std::filesystem::path& file) {
    if (enabled) {
        const auto written = privatefile::writeAtomically(file, entryText(program));
        if (!written) return "Couldn't change this: " + written.error().reason();
        return std::nullopt;
    }
    std::error_code error;
    // Removing a file that is already gone sets no error, so disabling twice succeeds.
    std::filesystem::remove(file, error);
    if (error) return "Couldn't change this: " + error.message() + " (" + file.string() + ")";
    return std::nullopt;
}

}  // namespace tone::launchatlogin
