/*
 * Turns desktop entries into the id and name pairs shown in the settings window, and finds their
 * icons. An id is the entry's file name without ".desktop": chooseApp strips that suffix and
 * appIcon puts it back.
 */
#include "AppScan.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <gio/gdesktopappinfo.h>

#include <set>

namespace tone::appscan {

std::vector<AppCandidate> installedApps(DesktopApplications& applications, const std::string& own) {
    std::vector<AppCandidate> out;
    std::set<std::string> seen;
    for (const DesktopApplication& app : applications.installed()) {
        // The insert doubles as the duplicate test and comes last, so empty ids and our own never
        // enter the set.
        if (app.id.empty() || app.id == own || !seen.insert(app.id).second) continue;
        out.push_back(AppCandidate{app.id, app.name.empty() ? app.id : app.name});
    }
    return out;
}

QIcon appIcon(const std::string& bundleID) {
    GDesktopAppInfo* info = g_desktop_app_info_new((bundleID + ".desktop").c_str());
    if (!info) return {};
    QIcon icon;
    if (GIcon* gicon = g_app_info_get_icon(G_APP_INFO(info))) {
        if (gchar* name = g_icon_to_string(gicon)) {
            const QString text = QString::fromUtf8(name);
            // A file icon prints as its absolute path and a themed one as its name, so
            // "/opt/a.png" is loaded directly while "edit-copy" is looked up in the theme.
            icon = text.startsWith('/') ? QIcon(text) : QIcon::fromTheme(text);
            g_free(name);
        }
    }
    // The GIcon is borrowed from info, so this release must follow its last use.
    g_object_unref(info);
    return icon;
}

QCoro::Task<std::optional<AppCandidate>> chooseApp(
    std::shared_ptr<DesktopApplications> applications) {
    const QString file = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Choose"),
                                                      QStringLiteral("/usr/share/applications"),
                                                      QStringLiteral("Applications (*.desktop)"));
    if (file.isEmpty()) co_return std::nullopt;
    // Only the last suffix is cut: "org.example.App.desktop" gives "org.example.App", where
    // baseName would give just "org".
    std::string id = QFileInfo(file).completeBaseName().toStdString();
    const auto app = applications->application(id);
    if (!app) co_return std::nullopt;
    co_return AppCandidate{app->id, app->name};
}

}  // namespace tone::appscan
