/*
 * Drives the tray icon and its menu from the state held in AppEnvironment. The constructor wires
 * everything: readiness changes redraw the icon, and opening the menu both starts a new sign-in
 * check and rebuilds the rows from current history, settings and access. Each row becomes a
 * QAction whose click handler works on copied values or calls back into the program. A separate
 * free function blanks a selection that the app filter does not allow.
 */
#include "StatusItemController.h"

#include "AppEnvironment.h"
#include "DesktopNotice.h"
#include "StatusIcon.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tone {

// Returns the text unchanged only when the filter's decision is `allowed`; any other decision
// gives an empty string.
std::string filteredSelection(const AppFilter& filter, const std::string& text,
                              const SelectionOrigin& origin) {
    // The view borrows the characters of `origin.bundleID`, so it is good only while `origin`
    // lives. An origin without an identifier is passed on as none, not as an empty name.
    const auto bundle =
        origin.bundleID ? std::optional<std::string_view>(*origin.bundleID) : std::nullopt;
    return filter.decision(bundle, origin.field, false) == FilterDecision::allowed ? text
                                                                                   : std::string();
}

StatusItemController::StatusItemController(AppEnvironment& environment,
                                           std::function<void()> onOpenSettings,
                                           std::function<void()> onGrantAccess,
                                           std::function<void()> onQuit, QObject* parent)
    : QObject(parent),
      environment_(environment),
      onOpenSettings_(std::move(onOpenSettings)),
      onGrantAccess_(std::move(onGrantAccess)),
      onQuit_(std::move(onQuit)),
      menu_(std::make_unique<QMenu>()),
      self_(std::make_shared<StatusItemController*>(this)) {
    // Must exist before refreshIcon(), which dereferences it. As a child of this object it is
    // deleted by the QObject base.
    tray_ = new QSystemTrayIcon(this);
    tray_->setToolTip(QStringLiteral("Quorvel"));
    refreshIcon();
    // The check runs only to its first suspension here, so the menu is built at once from what is
    // already known and does not wait for the agents.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        refreshReadiness();
        rebuildMenu();
    });
    // Some panels open no context menu of their own on a left click: open it ourselves.
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger && !menu_->isVisible())
                    menu_->popup(QCursor::pos());
            });
    tray_->setContextMenu(menu_.get());
    connect(&environment_, &AppEnvironment::readinessChanged, this,
            &StatusItemController::refreshIcon);
    rebuildMenu();
    tray_->show();
}

// Members go before the QObject base: `self_` expires, so a refresh still suspended finds nobody
// to call, and the tray icon, a child, is deleted last.
StatusItemController::~StatusItemController() = default;

void StatusItemController::refreshIcon() {
    tray_->setIcon(StatusIcon::icon(environment_.providerReadiness()));
}

QCoro::Task<> StatusItemController::refreshReadiness() {
    // Kept in the coroutine's own frame, because the controller may be destroyed during the wait;
    // after it, members are reached only through the locked pointer.
    std::weak_ptr<StatusItemController*> alive = self_;
    co_await environment_.refreshCLIStatus();
    if (auto self = alive.lock()) (*self)->refreshIcon();
}

void StatusItemController::rebuildMenu() {
    // Also deletes the old actions, since makeAction gives them the menu as parent; without that
    // parent every opening would leave a set behind.
    menu_->clear();
    std::optional<StatusMenuBuilder::FrontApp> front;
    // With no app observed yet, `front` stays none.
    if (const auto& observed = environment_.monitor->lastObservedApp()) {
        front = StatusMenuBuilder::FrontApp{
            observed->bundleID, observed->name,
            environment_.settings->appFilter().isEnabled(observed->bundleID)};
    }
    items_ = StatusMenuBuilder::items(environment_.history->entries(), environment_.tones,
                                      environment_.settings->historyEnabled(),
                                      environment_.authorization.isTrusted(), front);
    for (const StatusMenuItem& item : items_) menu_->addAction(makeAction(item));
}

QAction* StatusItemController::makeAction(const StatusMenuItem& item) {
    using Kind = StatusMenuItem::Kind;
    auto* action = new QAction(QString::fromStdString(item.title), menu_.get());
    switch (item.kind) {
        case Kind::separator:
            action->setSeparator(true);
            break;
        case Kind::sectionHeader:
            action->setEnabled(false);
            break;
        case Kind::note:
            action->setEnabled(false);
            break;
        case Kind::recent: {
            action->setToolTip(QString::fromStdString(item.recent->toolTip));
            // Copied for the handler: `item` is a reference into `items_`, which the next rebuild
            // replaces.
            const QString full = QString::fromStdString(item.recent->rewritten);
            connect(action, &QAction::triggered, this, [this, full] {
                QGuiApplication::clipboard()->setText(full);
                // The menu closes on the click: a short notice says the copy happened.
                QPointer<QSystemTrayIcon> tray = tray_;
                // The fallback may run after the controller and its icon are gone; the QPointer is
                // null by then and nothing is shown.
                postTransientNotice(
                    CopyNotice::title, CopyNotice::body, CopyNotice::duration, [tray] {
                        if (tray)
                            tray->showMessage(CopyNotice::title, CopyNotice::body,
                                              QSystemTrayIcon::Information, CopyNotice::duration);
                    });
            });
            break;
        }
        case Kind::grantAccess:
            connect(action, &QAction::triggered, this, [this] {
                if (onGrantAccess_) onGrantAccess_();
            });
            break;
        case Kind::appToggle: {
            action->setCheckable(true);
            action->setChecked(item.isOn);
            const std::string bundleID = item.bundleID, name = item.appName;
            // The click inverts the state the row was built with, not the action's check mark,
            // which Qt has already flipped when `triggered` arrives. A row built with `isOn` true
            // therefore calls setEnabled(false, ...).
            const bool wasOn = item.isOn;
            connect(action, &QAction::triggered, this, [this, bundleID, name, wasOn] {
                environment_.settings->updateAppFilter(
                    [&](AppFilter& filter) { filter.setEnabled(!wasOn, bundleID, name); });
            });
            break;
        }
        case Kind::openSettings:
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
            connect(action, &QAction::triggered, this, [this] {
                if (onOpenSettings_) onOpenSettings_();
            });
            break;
        case Kind::checkForUpdates:
            // Sampled when the row is made; the rebuild at each opening brings it up to date.
            action->setEnabled(environment_.updater.canCheckForUpdates());
            connect(action, &QAction::triggered, this,
                    [this] { environment_.updater.checkForUpdates(); });
            break;
        case Kind::quit:
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
            connect(action, &QAction::triggered, this, [this] {
                if (onQuit_) onQuit_();
            });
            break;
    }
    return action;
}

}  // namespace tone
