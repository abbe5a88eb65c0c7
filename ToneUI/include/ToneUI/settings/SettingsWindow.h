#pragma once
// The settings window: a sidebar of the visible sections under their group headings and a
// detail column showing the chosen section's pane under a toolbar band with its title. It opens on
// General each time it is built; showing it reads the keys in use and starts the section's poll,
// closing it saves a pending key at once and stops every poll and task.

#include "ToneUI/settings/SettingsModel.h"

#include <QWidget>

#include <map>

class QLabel;
class QListWidget;
class QSplitter;
class QStackedWidget;

namespace tone {

namespace chrome {
class ToolbarBand;
}

class SettingsWindow : public QWidget {
public:
    static constexpr QSize minimumSize{700, 420};
    static constexpr QSize idealSize{760, 540};
    static constexpr int sidebarMinimumWidth = 200;
    static constexpr int sidebarIdealWidth = 220;
    static constexpr int sidebarMaximumWidth = 240;

    explicit SettingsWindow(SettingsServices services, SettingsTiming timing = SettingsTiming(),
                            QWidget* parent = nullptr);
    ~SettingsWindow() override;

    SettingsModel& model() { return model_; }
    QListWidget* sidebar() const { return sidebar_; }
    /// The sidebar column (its list under the toolbar's height) and the detail column.
    QSplitter* columns() const { return columns_; }
    chrome::ToolbarBand* toolbar() const { return toolbar_; }
    /// The section's pane, built on first use.
    QWidget* pane(SettingsSection section);
    QLabel* saveErrorLabel() const { return saveError_; }
    QSize sizeHint() const override { return idealSize; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuildSidebar();
    void showSection(SettingsSection section);
    void refreshSaveError();
    QWidget* buildSidebar();
    QWidget* buildDetail();

    SettingsModel model_;
    QSplitter* columns_;
    QListWidget* sidebar_;
    chrome::ToolbarBand* toolbar_;
    QLabel* saveError_;
    QStackedWidget* stack_;
    std::map<SettingsSection, QWidget*> panes_;
};

}  // namespace tone
