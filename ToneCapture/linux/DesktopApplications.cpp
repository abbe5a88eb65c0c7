// Desktop entries through GIO: GDesktopAppInfo reads $XDG_DATA_HOME and $XDG_DATA_DIRS
// (Flatpak exports included) and keeps its own index up to date.

#include "ToneCapture/DesktopApplications.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tone {

namespace {

// Needs no null check, as unique_ptr calls its deleter only for a non-null pointer.
template <class T>
struct GObjectDeleter {
    void operator()(T* object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GDesktopAppInfo, GObjectDeleter<GDesktopAppInfo>>;

// "foo.desktop" becomes "foo". A bare ".desktop" stays as it is, so stripping cannot leave an
// empty id.
std::string stripDesktopSuffix(std::string id) {
    static constexpr std::string_view suffix = ".desktop";
    if (id.size() > suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0) {
        id.resize(id.size() - suffix.size());
    }
    return id;
}

// Compares whole entries of the semicolon-separated list, so a longer category that contains the
// name does not match. For "System;TerminalEmulator;" the entries start at 0 and 7; the empty rest
// at 24 is compared too, then start becomes 25 and the loop ends.
bool hasCategory(GDesktopAppInfo* info, std::string_view category) {
    const char* categories = g_desktop_app_info_get_categories(info);
    if (categories == nullptr) {
        return false;
    }
    std::string_view list(categories);
    for (std::size_t start = 0; start <= list.size();) {
        // `find` gives npos for a last entry without a semicolon; the minimum turns that into the
        // end of the list.
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (list.substr(start, end - start) == category) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Accepts null, so that `byId` can pass on a failed lookup. An entry without a name shows its id
// instead.
std::optional<DesktopApplication> describe(GDesktopAppInfo* info) {
    if (info == nullptr || g_desktop_app_info_get_is_hidden(info)) {
        return std::nullopt;
    }
    const char* id = g_app_info_get_id(G_APP_INFO(info));
    const char* name = g_app_info_get_name(G_APP_INFO(info));
    if (id == nullptr) {
        return std::nullopt;
    }
    std::string plainId = stripDesktopSuffix(id);
    return DesktopApplication{plainId, name ? std::string(name) : plainId, hasCategory(info, "TerminalEmulator")};
}

std::optional<DesktopApplication> byId(const std::string& rawId) {
    if (rawId.empty()) {
        return std::nullopt;
    }
    // _KDE_NET_WM_DESKTOP_FILE may hold a path or carry the suffix.
    const std::string id = stripDesktopSuffix(std::filesystem::path(rawId).filename().string());
    // The suffix was stripped before it is added, so "foo", "foo.desktop" and
    // "/some/dir/foo.desktop" all look up "foo.desktop". An unknown id gives null.
    AppInfoPtr info(g_desktop_app_info_new((id + ".desktop").c_str()));
    return describe(info.get());
}

std::optional<std::string> lowercase(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string lower = *text;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 can be.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The link may be unreadable, for example for another user's process; the error code keeps that
// from throwing, and the process's short name is used instead.
std::optional<std::string> executableOf(pid_t pid) {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error) {
        return exe.filename().string();
    }
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(comm, name) && !name.empty()) {
        return name;
    }
    return std::nullopt;
}

class GioDesktopApplications final : public DesktopApplications {
public:
    std::optional<DesktopApplication> application(const std::string& id) override { return byId(id); }

    // Goes from direct lookups by id to scans of every installed entry, first by window class and
    // last by executable; the first hit wins.
    std::optional<DesktopApplication> resolve(const WindowIdentityHints& hints) override {
        // The order is the priority. The lowercase forms come last and find "foo.desktop" for a
        // window of class "Foo".
        for (const auto& id : {hints.gtkApplicationId, hints.kdeDesktopFile, hints.wmClassName, hints.wmClassInstance,
                               lowercase(hints.wmClassName), lowercase(hints.wmClassInstance)}) {
            if (id) {
                if (auto found = byId(*id)) return found;
            }
        }
        if (auto found = matchAll([&](GDesktopAppInfo* info) { return matchesWmClass(info, hints); })) {
            return found;
        }
        if (!hints.pid) {
            return std::nullopt;
        }
        const auto executable = executableOf(*hints.pid);
        if (!executable) {
            return std::nullopt;
        }
        // Compares file names only, so an entry that starts "/usr/bin/foo" matches a process
        // running "foo" from another directory.
        return matchAll([&](GDesktopAppInfo* info) {
            const char* command = g_app_info_get_executable(G_APP_INFO(info));
            return command && std::filesystem::path(command).filename() == *executable;
        });
    }

    std::vector<DesktopApplication> installed() override {
        std::vector<DesktopApplication> result;
        forEachEntry([&](GDesktopAppInfo* info) {
            // Entries marked as not for display are left out of this list only; `resolve` can
            // still find them for a window.
            if (!g_desktop_app_info_get_nodisplay(info)) {
                if (auto app = describe(info)) result.push_back(*app);
            }
            return false;
        });
        return result;
    }

private:
    static bool matchesWmClass(GDesktopAppInfo* info, const WindowIdentityHints& hints) {
        const char* wmClass = g_desktop_app_info_get_startup_wm_class(info);
        return wmClass && ((hints.wmClassName && *hints.wmClassName == wmClass) ||
                           (hints.wmClassInstance && *hints.wmClassInstance == wmClass));
    }

    // Calls `stopAt` for each desktop entry until it returns true. The entries are released with
    // the list at the end, so a callback must copy what it keeps, as `describe` does.
    template <class Predicate>
    static void forEachEntry(Predicate&& stopAt) {
        GList* all = g_app_info_get_all();
        for (GList* item = all; item != nullptr; item = item->next) {
            if (G_IS_DESKTOP_APP_INFO(item->data) && stopAt(G_DESKTOP_APP_INFO(item->data))) {
                break;
            }
        }
        g_list_free_full(all, g_object_unref);
    }

    template <class Predicate>
    static std::optional<DesktopApplication> matchAll(Predicate&& matches) {
        std::optional<DesktopApplication> found;
        forEachEntry([&](GDesktopAppInfo* info) {
            if (matches(info)) found = describe(info);
            // Stops on a described entry, not on a mere match: a hidden entry that matches gives
            // nothing and the search goes on.
            return found.has_value();
        });
        return found;
    }
};

}  // namespace

std::shared_ptr<DesktopApplications> makeDesktopApplications() { return std::make_shared<GioDesktopApplications>(); }

}  // namespace tone
