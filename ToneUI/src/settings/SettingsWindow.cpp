/*
 * Builds the settings window, a sidebar of sections beside a stack of panes, and keeps both in
 * step with its SettingsModel. A click in the sidebar only calls setSection; the model's
 * sectionChanged then brings showSection to switch the pane, the title and the highlighted row, so
 * changes made by the model take the same path. Showing and closing the window open and close the
 * model, which starts and stops its background work.
 */
#include "ToneUI/settings/SettingsWindow.h"

#include "FormKit.h"
#include "WindowChrome.h"
#include "panes/Panes.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope. The call registers the resources even when the code is linked from a static
// library.
static void initSettingsResources() {
    Q_INIT_RESOURCE(settings);
}

namespace tone {

using formkit::qs;

SettingsWindow::SettingsWindow(SettingsServices services, SettingsModel::Timing timing,
                               QWidget* parent)
    : QWidget(parent), model_(std::move(services), timing) {
    initSettingsResources();
    setWindowTitle("Quorvel Settings");
    setMinimumSize(minimumSize);
    resize(idealSize);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    columns_ = new chrome::ColumnSplitter;
    // The two builders create sidebar_, toolbar_, saveError_ and stack_, which the connections and
    // refresh calls below use, so they must run first.
    columns_->addWidget(buildSidebar());
    columns_->addWidget(buildDetail());
    // With stretch 0 the sidebar keeps its width when the window is resized, and the detail column
    // takes the difference.
    columns_->setStretchFactor(0, 0);
    columns_->setStretchFactor(1, 1);
    columns_->setSizes({sidebarIdealWidth, idealSize.width() - sidebarIdealWidth});
    layout->addWidget(columns_);

    connect(sidebar_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Group headings have no flags and no section stored in them, so they must not reach
        // setSection. The item is null when the list loses its current row.
        if (!item || !(item->flags() & Qt::ItemIsSelectable)) return;
        model_.setSection(static_cast<SettingsSection>(item->data(Qt::UserRole).toInt()));
    });
    connect(&model_, &SettingsModel::sectionChanged, this, &SettingsWindow::showSection);
    connect(&model_, &SettingsModel::saveErrorChanged, this, &SettingsWindow::refreshSaveError);
    // The model connected to this signal in its own constructor, so its slot runs first. If
    // advanced settings go off while Models or Debug is shown, it has already moved to General
    // when the sidebar is rebuilt.
    connect(&model_.settings(), &SettingsStore::showsAdvancedSettingsChanged, this,
            &SettingsWindow::rebuildSidebar);
    // No signal has fired yet, so the first state is put in place by hand.
    rebuildSidebar();
    showSection(model_.section());
    refreshSaveError();
}

QWidget* SettingsWindow::buildSidebar() {
    auto* column = new QWidget;
    column->setMinimumWidth(sidebarMinimumWidth);
    column->setMaximumWidth(sidebarMaximumWidth);
    column->setAutoFillBackground(true);
    QPalette shade = column->palette();
    shade.setColor(QPalette::Window, chrome::sidebarColor(shade));
    column->setPalette(shade);
    auto* stack = new QVBoxLayout(column);
    // The list starts under the toolbar's height, level with the detail column's content.
    stack->setContentsMargins(0, chrome::toolbarHeight - chrome::headingHeight, 0, 0);
    sidebar_ = new QListWidget;
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->viewport()->setAutoFillBackground(false);
    sidebar_->setAutoFillBackground(false);
    sidebar_->setIconSize(QSize(chrome::iconSize, chrome::iconSize));
    // A view does not take ownership of its delegate, so the list is given as its parent to have
    // it deleted.
    sidebar_->setItemDelegate(new chrome::SidebarDelegate(sidebar_));
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_->setUniformItemSizes(false);
    stack->addWidget(sidebar_);
    return column;
}

QWidget* SettingsWindow::buildDetail() {
    auto* detail = new QWidget;
    auto* column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = new chrome::ToolbarBand;
    column->addWidget(toolbar_);
    saveError_ = formkit::note({}, formkit::NoteStyle::failure);
    saveError_->setContentsMargins(chrome::titleInset, 0, chrome::titleInset, 4);
    column->addWidget(saveError_);
    stack_ = new QStackedWidget;
    // Stretch 1 gives the stack all the spare height, while the toolbar and error line keep their
    // own.
    column->addWidget(stack_, 1);
    return detail;
}

// The model is a member, so it would be destroyed before QWidget's destructor deletes the
// children. Deleting the direct children here takes the whole tree of panes with them while the
// model still exists.
SettingsWindow::~SettingsWindow() {
    model_.windowClosing();
    // The panes call the model from their focus and signal handlers: they go before it does.
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) delete child;
}

// Each pane is made once and kept in panes_, so it holds its state between visits. The stack owns
// it; the map only finds it again.
QWidget* SettingsWindow::pane(SettingsSection section) {
    // Panes are built when first shown, so opening the window builds only General.
    if (auto found = panes_.find(section); found != panes_.end()) return found->second;
    QWidget* built = nullptr;
    switch (section) {
        case SettingsSection::general:
            built = new GeneralPane(model_);
            break;
        case SettingsSection::apps:
            built = new AppsPane(model_);
            break;
        case SettingsSection::privacy:
            built = new PrivacyPane(model_);
            break;
        case SettingsSection::provider:
            built = new ProviderPane(model_);
            break;
        case SettingsSection::models:
            built = new ModelsPane(model_);
            break;
        case SettingsSection::context:
            built = new ContextPane(model_);
            break;
        case SettingsSection::debug:
            built = new DebugPane(model_);
            break;
        case SettingsSection::about:
            built = new AboutPane(model_);
            break;
    }
    stack_->addWidget(built);
    panes_[section] = built;
    return built;
}

void SettingsWindow::rebuildSidebar() {
    // Clearing and refilling moves the current row, and without the blocker each move would reach
    // setSection as if the user had clicked.
    const QSignalBlocker block(sidebar_);
    sidebar_->clear();
    const bool advanced = model_.settings().showsAdvancedSettings();
    for (SettingsSectionGroup group : visibleGroups(advanced)) {
        auto* heading = new QListWidgetItem(qs(title(group)), sidebar_);
        // Without flags a heading can be neither selected nor reached, and the other handlers
        // recognise it by that.
        heading->setFlags(Qt::NoItemFlags);
        for (SettingsSection section : sections(group, advanced)) {
            auto* item = new QListWidgetItem(
                formkit::icon(symbolName(section), formkit::tintColor(tint(section), palette())),
                qs(title(section)), sidebar_);
            // The enum value travels as an int, and the click handler and showSection turn it back
            // into a section.
            item->setData(Qt::UserRole, static_cast<int>(section));
            if (section == model_.section()) sidebar_->setCurrentItem(item);
        }
    }
}

void SettingsWindow::showSection(SettingsSection section) {
    toolbar_->setTitle(qs(title(section)));
    stack_->setCurrentWidget(pane(section));
    // The cast gives null for a pane that is not a scroll area.
    toolbar_->watch(qobject_cast<QAbstractScrollArea*>(pane(section)));
    // These panes are kept between visits, so what they show is brought up to date on each one.
    // The static casts hold because pane() builds exactly these types for these sections.
    if (section == SettingsSection::apps) static_cast<AppsPane*>(pane(section))->reloadInstalled();
    if (section == SettingsSection::privacy) static_cast<PrivacyPane*>(pane(section))->refresh();
    // Moves the highlight when the change came from the model and not from a click. Blocking the
    // list's signals keeps that from coming back as another selection.
    const QSignalBlocker block(sidebar_);
    for (int i = 0; i < sidebar_->count(); ++i) {
        QListWidgetItem* item = sidebar_->item(i);
        if ((item->flags() & Qt::ItemIsSelectable) &&
            item->data(Qt::UserRole).toInt() == static_cast<int>(section))
            sidebar_->setCurrentItem(item);
    }
}

// Without an error the label is hidden and its old text stays, unseen, until the next error
// replaces it.
void SettingsWindow::refreshSaveError() {
    const auto line = model_.saveErrorLine();
    saveError_->setVisible(line.has_value());
    if (line) saveError_->setText(qs(*line));
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events also arrive when a minimised window is restored, and the model is still open
    // then, so its start-up work is not repeated.
    if (!model_.isOpen()) model_.windowOpened();
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // Closing normally just hides the widget, so the model is told here; the next show opens it
    // again.
    model_.windowClosing();
    QWidget::closeEvent(event);
}

}  // namespace tone
