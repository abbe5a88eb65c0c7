#pragma once
// The tray icon and its menu. The menu is rebuilt from the current history, settings and
// access state every time it is about to open; its opening also probes the agents in use in
// the background and then redraws the icon. Also the selection filter between the selection
// monitor and the rest of the program.

#include "StatusMenuBuilder.h"

#include "ToneCapture/SelectionProbes.h"
#include "ToneCore/AppFilter.h"

#include <QCoroTask>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tone {

class AppEnvironment;

/// What the filter forwards for a settled selection: the text, or "" when blocked.
std::string filteredSelection(const AppFilter& filter, const std::string& text,
                              const SelectionOrigin& origin);

/// Bound to the main thread.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    StatusItemController(AppEnvironment& environment, std::function<void()> onOpenSettings,
                         std::function<void()> onGrantAccess, std::function<void()> onQuit,
                         QObject* parent = nullptr);
    ~StatusItemController() override;

    void refreshIcon();
    /// Rebuilds the menu's entries now (what an opening does).
    void rebuildMenu();
    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    /// The entries of the last rebuild.
    const std::vector<StatusMenuItem>& items() const { return items_; }

private:
    QAction* makeAction(const StatusMenuItem& item);
    QCoro::Task<> refreshReadiness();

    AppEnvironment& environment_;
    std::function<void()> onOpenSettings_;
    std::function<void()> onGrantAccess_;
    std::function<void()> onQuit_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* tray_ = nullptr;
    std::vector<StatusMenuItem> items_;
    std::shared_ptr<StatusItemController*> self_;
};

}  // namespace tone
