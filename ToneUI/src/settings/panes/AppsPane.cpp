/*
 * Shows the applications in the filter as rows with a check box each, closed by a row for
 * everywhere else, plus buttons to add and remove. Clicks go to the model, and refresh throws the
 * list away and builds it again from there, both on the store's change signal and after an add or
 * a remove. The chosen row is therefore kept in the model as a bundle ID, not in the list.
 * reloadInstalled supplies the applications that the add menu draws from.
 */
#include "Panes.h"

#include "ToneUI/settings/SettingsCopy.h"

#include <QListWidget>
#include <QMenu>
#include <QPointer>

namespace tone {

using formkit::qs;

namespace {

// The caller creates the toggle; adding it to the layout makes it the row's child. The row itself
// has no parent until the list takes it over. Names are shown as plain text, so one that looks
// like markup appears as written.
QWidget* appRow(const QIcon& icon, const QString& name, bool secondary, QCheckBox* toggle) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(8);
    auto* image = new QLabel;
    image->setPixmap(icon.pixmap(16, 16));
    image->setFixedSize(16, 16);
    layout->addWidget(image);
    QLabel* label = secondary ? formkit::note(name) : new QLabel(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    layout->addWidget(label);
    layout->addStretch(1);
    layout->addWidget(toggle);
    return row;
}

}  // namespace

AppsPane::AppsPane(SettingsModel& model, QWidget* parent) : FormPage(parent), model_(model) {
    QVBoxLayout* works = addSection(qs(AppFilterCopy::worksIn));
    list_ = new QListWidget;
    list_->setMinimumHeight(130);
    list_->setMaximumHeight(220);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    works->addWidget(list_);
    add_ = formkit::iconButton("plus", "Add an application");
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setMenu(new QMenu(add_));
    remove_ = formkit::iconButton("minus", "Remove the selected application");
    works->addLayout(formkit::row({add_, remove_}));
    QVBoxLayout* notes = addSection();
    notes->addWidget(formkit::note(qs(AppFilterCopy::searchFieldsNote)));
    finish();

    // Rows that stand for no application lack the selectable flag, so a selected item does carry a
    // bundle ID.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        auto items = list_->selectedItems();
        if (items.isEmpty())
            model_.apps().select(std::nullopt);
        else
            model_.apps().select(items.front()->data(Qt::UserRole).toString().toStdString());
        remove_->setEnabled(model_.apps().selection().has_value());
    });
    connect(remove_, &QToolButton::clicked, this, [this] {
        model_.apps().removeSelected();
        refresh();
    });
    connect(&model_.settings(), &SettingsStore::appFilterChanged, this, &AppsPane::refresh);
    refresh();
}

void AppsPane::reloadInstalled() {
    const auto& directory = model_.services().appDirectory;
    installed_ = directory.installedApps ? directory.installedApps() : std::vector<AppCandidate>{};
    rebuildMenu();
}

void AppsPane::refresh() {
    // Clearing the list and selecting items would fire itemSelectionChanged and wipe the model's
    // selection before the loop below reads it to mark its row.
    const QSignalBlocker block(list_);
    list_->clear();
    const auto& directory = model_.services().appDirectory;
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    if (model_.settings().appFilter().apps.empty()) {
        auto* item = new QListWidgetItem(list_);
        item->setFlags(Qt::ItemIsEnabled);
        QLabel* empty = formkit::note(qs(AppFilterCopy::emptyNote));
        empty->setContentsMargins(6, 4, 6, 4);
        // The list sizes a row by its hint, not by the widget in it; the note's height is taken as
        // wrapped at 360 pixels.
        item->setSizeHint(QSize(200, empty->heightForWidth(360) + 8));
        list_->setItemWidget(item, empty);
    }
    for (const FilteredApp& app : model_.apps().sortedApps()) {
        auto* item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, qs(app.bundleID));
        auto* toggle = new QCheckBox;
        toggle->setAccessibleName(qs(app.name));
        toggle->setChecked(model_.settings().appFilter().isEnabled(app.bundleID));
        // clicked answers the user and not setChecked, so building the rows writes nothing back.
        // The application is copied, as the handler outlives this loop.
        connect(toggle, &QCheckBox::clicked, this,
                [this, app](bool on) { model_.apps().setEnabled(app, on); });
        QIcon icon = directory.icon ? directory.icon(app.bundleID) : QIcon();
        if (icon.isNull()) icon = formkit::icon("app.dashed", secondary);
        QWidget* row = appRow(icon, qs(app.name), false, toggle);
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
        if (model_.apps().selection() == app.bundleID) item->setSelected(true);
    }
    auto* others = new QListWidgetItem(list_);
    // Enabled but not selectable: its box works, yet it can't become the target of the remove
    // button.
    others->setFlags(Qt::ItemIsEnabled);
    auto* othersToggle = new QCheckBox;
    othersToggle->setAccessibleName(qs(AppFilterCopy::everywhereElse));
    othersToggle->setChecked(model_.settings().appFilter().othersEnabled);
    connect(othersToggle, &QCheckBox::clicked, this,
            [this](bool on) { model_.apps().setOthersEnabled(on); });
    QWidget* row = appRow(formkit::icon("square.grid.2x2", secondary),
                          qs(AppFilterCopy::everywhereElse), true, othersToggle);
    others->setSizeHint(row->sizeHint());
    list_->setItemWidget(others, row);
    remove_->setEnabled(model_.apps().selection().has_value());
    rebuildMenu();
}

void AppsPane::rebuildMenu() {
    QMenu* menu = add_->menu();
    menu->clear();
    for (const AppCandidate& candidate : model_.apps().candidates(installed_)) {
        // Names come from desktop entries: no "&" may turn into a mnemonic.
        QString title = qs(candidate.name);
        title.replace("&", "&&");
        QAction* action = menu->addAction(title);
        connect(action, &QAction::triggered, this, [this, candidate] {
            model_.apps().add(candidate);
            refresh();
        });
    }
    menu->addSeparator();
    QAction* other = menu->addAction("Other…");
    connect(other, &QAction::triggered, this, [this] { chooseOther(); });
}

QCoro::Task<> AppsPane::chooseOther() {
    const auto& directory = model_.services().appDirectory;
    if (!directory.chooseApp) co_return;
    // The chooser may stay open after the pane is gone. The guarded pointer is tested first on
    // return, before a member is touched; an empty choice leaves the filter as it was.
    QPointer<AppsPane> self(this);
    std::optional<AppCandidate> chosen = co_await directory.chooseApp();
    if (!self || !chosen) co_return;
    model_.apps().add(*chosen);
    refresh();
}

}  // namespace tone
