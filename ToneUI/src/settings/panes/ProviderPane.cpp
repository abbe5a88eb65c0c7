/*
 * Builds the pane where the user picks the primary and fallback sources and enters keys or program
 * paths for them. One box for each vendor is made up front and kept for the life of the pane;
 * placeSourceSections() moves the needed ones into the primary or fallback slot and hides the
 * others. Edits go to the model's key and agent objects or to the store, and change signals lead
 * back to refresh(). As that can happen on every keystroke, refresh() and the placement code avoid
 * touching a field whose content and position are already right.
 */
#include "Panes.h"

#include "ToneUI/settings/PaneLogic.h"
#include "ToneUI/settings/SettingsCopy.h"

#include <QEvent>
#include <QGroupBox>

#include <algorithm>
#include <vector>

namespace tone {

using formkit::NoteStyle;
using formkit::qs;

ProviderPane::ProviderPane(SettingsModel& model, QWidget* parent)
    : FormPage(parent), model_(model) {
    SettingsStore& store = model_.settings();
    QVBoxLayout* top = addSection();
    primary_ = new QComboBox;
    // The enum value travels as the item's data, so the handler does not depend on the order of
    // the rows.
    for (ModelSource source : selectableModelSources())
        primary_->addItem(qs(ModelSourceCopy::name(source)), static_cast<int>(source));
    connect(primary_, &QComboBox::activated, this, [this, &store](int index) {
        store.setPrimarySource(static_cast<ModelSource>(primary_->itemData(index).toInt()));
    });
    top->addLayout(formkit::row({new QLabel("Rewrite with"), primary_}));

    banner_ = new QWidget;
    auto* bannerLayout = new QHBoxLayout(banner_);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    bannerLayout->setSpacing(8);
    auto* warning = new QLabel;
    warning->setPixmap(
        formkit::icon("exclamationmark.triangle.fill", QColor(0xFF, 0x95, 0x00)).pixmap(16, 16));
    bannerLayout->addWidget(warning, 0, Qt::AlignTop);
    bannerText_ = formkit::note({}, NoteStyle::plain);
    bannerLayout->addWidget(bannerText_, 1);
    bannerLayout->addSpacing(8);
    bannerButton_ = new QPushButton;
    bannerLayout->addWidget(bannerButton_, 0, Qt::AlignTop);
    // What the button does is left to the model; refresh() only sets its caption and whether it
    // shows.
    connect(bannerButton_, &QPushButton::clicked, this, [this] { model_.resolveReadiness(); });
    top->addWidget(banner_);
    route_ = formkit::note({});
    top->addWidget(route_);

    // An empty slot that will hold the primary source's box. It is added before the fallback row,
    // and the second slot after it, so each box appears beneath the picker it belongs to.
    auto* primarySlot = new QWidget;
    primarySlot_ = new QVBoxLayout(primarySlot);
    primarySlot_->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(primarySlot);

    fallbackRow_ = new QGroupBox;
    auto* fallbackLayout = new QVBoxLayout(fallbackRow_);
    fallback_ = new QComboBox;
    connect(fallback_, &QComboBox::activated, this, [this, &store](int index) {
        // The value -1 stands for no fallback, since item data here is a plain int. refresh()
        // fills the items by the same convention.
        const int raw = fallback_->itemData(index).toInt();
        store.setFallbackSource(raw < 0 ? std::nullopt
                                        : std::optional(static_cast<ModelSource>(raw)));
    });
    fallbackLayout->addLayout(formkit::row({new QLabel("Fall back to"), fallback_}));
    column()->addWidget(fallbackRow_);
    auto* fallbackSlot = new QWidget;
    fallbackSlot_ = new QVBoxLayout(fallbackSlot);
    fallbackSlot_->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(fallbackSlot);

    QVBoxLayout* notes = addSection();
    languageNote_ = formkit::note({});
    notes->addWidget(languageNote_);
    finish();

    // The returned boxes are not needed here because both functions also record them in the maps.
    // This must come before the first refresh(): a vendor missing from its map would be inserted
    // with a null box and then dereferenced.
    for (CloudVendor vendor : allCloudVendors) makeKeyRows(vendor);
    for (CLIVendor vendor : allCLIVendors) makeAgentRows(vendor);

    for (auto signal :
         {&SettingsStore::primarySourceChanged, &SettingsStore::fallbackSourceChanged,
          &SettingsStore::showsAdvancedSettingsChanged, &SettingsStore::cliPathsChanged})
        connect(&store, signal, this, &ProviderPane::refresh);
    connect(&model_, &SettingsModel::stateChanged, this, &ProviderPane::refresh);
    connect(&model_, &SettingsModel::focusKeyFieldRequested, this, [this](CloudVendor vendor) {
        // A request for a vendor whose box is not showing is dropped.
        if (QLineEdit* field = keyField(vendor)) field->setFocus(Qt::OtherFocusReason);
    });
    refresh();
}

QWidget* ProviderPane::makeKeyRows(CloudVendor vendor) {
    auto* box = new QGroupBox;
    auto* layout = new QVBoxLayout(box);
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(qs(keyPlaceholder(vendor)));
    field->setAccessibleName("Key");
    // The filter catches the field losing focus, and the property tells eventFilter() which
    // vendor's key to save. Return saves as well, so saveKey() can run twice for the same text.
    field->installEventFilter(this);
    field->setProperty("vendor", static_cast<int>(vendor));
    connect(field, &QLineEdit::textEdited, this, [this, vendor](const QString& text) {
        model_.keys().edit(vendor, text.toStdString());
    });
    connect(field, &QLineEdit::returnPressed, this,
            [this, vendor] { model_.keys().saveKey(vendor); });
    layout->addLayout(formkit::row({new QLabel("Key"), field}, false));
    auto* remove = new QPushButton("Remove");
    connect(remove, &QPushButton::clicked, this,
            [this, vendor] { model_.keys().removeKey(vendor); });
    layout->addLayout(formkit::row({remove}));
    QLabel* error = formkit::note({}, NoteStyle::failure);
    layout->addWidget(error);
    layout->addWidget(formkit::note(qs(keyHelp(vendor))));
    keys_[vendor] = {box, field, error, animate(error, model_)};
    return box;
}

QWidget* ProviderPane::makeAgentRows(CLIVendor vendor) {
    auto* box = new QGroupBox;
    auto* layout = new QVBoxLayout(box);
    QLabel* status = formkit::note({});
    layout->addWidget(status);
    auto* path = new QLineEdit;
    path->setPlaceholderText("Found automatically");
    path->setAccessibleName("Path");
    connect(path, &QLineEdit::textEdited, this, [this, vendor](const QString& text) {
        // Every keystroke is stored as typed; an empty field removes the path.
        model_.settings().updateCLIPaths([&](CLIPaths& paths) {
            // The inner lambda borrows the text by reference, so it relies on updateCLIPaths()
            // running it before returning.
            paths.set(vendor, text.isEmpty() ? std::nullopt : std::optional(text.toStdString()));
        });
    });
    connect(path, &QLineEdit::returnPressed, this,
            [this, vendor] { model_.agents().recheck(vendor); });
    layout->addLayout(formkit::row({new QLabel("Path"), path}, false));
    auto* recheck = new QPushButton("Re-check");
    connect(recheck, &QPushButton::clicked, this,
            [this, vendor] { model_.agents().recheck(vendor); });
    layout->addLayout(formkit::row({recheck}));
    agents_[vendor] = {box, status, path};
    return box;
}

QLineEdit* ProviderPane::keyField(CloudVendor vendor) const {
    auto it = keys_.find(vendor);
    // Visibility is judged relative to the pane, so a field counts as shown even while the pane
    // itself is not on screen. isVisible() would be false in that case.
    if (it == keys_.end() || !it->second.box->isVisibleTo(this)) return nullptr;
    return it->second.field;
}

// Saves a key as soon as its field loses focus, including when another window takes it. The event
// is then passed on, so the field still handles it normally.
bool ProviderPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const QVariant vendor = watched->property("vendor");
        if (vendor.isValid()) model_.keys().saveKey(static_cast<CloudVendor>(vendor.toInt()));
    }
    return FormPage::eventFilter(watched, event);
}

void ProviderPane::placeSourceSections() {
    const SettingsStore& store = model_.settings();
    // A section that stays where it is is never hidden in between: hiding the row that holds
    // the focus would take it out of the field being typed in.
    std::vector<QWidget*> shown;
    // Puts one source's box into a slot and marks it as in use. No title means no section. The
    // code after that check needs a non-empty source that belongs to a cloud vendor or an agent,
    // because the box would stay null otherwise.
    auto place = [&](std::optional<ModelSource> source, bool isFallback, QVBoxLayout* slot) {
        auto title = ProviderPaneLogic::sourceSectionTitle(source, isFallback);
        if (!title) return;
        QGroupBox* box = nullptr;
        if (auto vendor = cloudVendor(*source)) box = static_cast<QGroupBox*>(keys_[*vendor].box);
        if (auto agent = cliVendor(*source)) box = static_cast<QGroupBox*>(agents_[*agent].box);
        if (box->title() != qs(*title)) box->setTitle(qs(*title));
        // Adding the box to another slot gives it a new parent, which hides it in Qt; show() then
        // brings it back. If primary and fallback trade places, each box moves once, while a box
        // already in its slot is left alone.
        if (box->parentWidget() != slot->parentWidget()) slot->addWidget(box);
        box->show();
        shown.push_back(box);
    };
    place(store.primarySource(), false, primarySlot_);
    // Outside advanced settings the fallback's box is hidden, but the stored fallback itself is
    // kept.
    if (store.showsAdvancedSettings()) place(store.fallbackSource(), true, fallbackSlot_);
    // Runs after both placements, so only boxes that neither slot asked for are hidden.
    auto hideUnused = [&](QWidget* box) {
        if (std::find(shown.begin(), shown.end(), box) == shown.end()) box->hide();
    };
    for (auto& [vendor, rows] : keys_) hideUnused(rows.box);
    for (auto& [vendor, rows] : agents_) hideUnused(rows.box);
}

void ProviderPane::refresh() {
    const SettingsStore& store = model_.settings();
    primary_->setCurrentIndex(primary_->findData(static_cast<int>(store.primarySource())));
    const ProviderReadiness readiness = model_.readiness();
    const auto message = readiness.message();
    // The message and the button are independent: the banner can explain a problem without
    // offering an action.
    banner_->setVisible(message.has_value());
    if (message) bannerText_->setText(qs(*message));
    const auto title = readiness.actionTitle();
    bannerButton_->setVisible(title.has_value());
    if (title) bannerButton_->setText(qs(*title));
    route_->setText(qs(ModelSourceCopy::routeLine(store.primarySource(), store.fallbackSource())));

    fallbackRow_->setVisible(store.showsAdvancedSettings());
    // The choices depend on the primary source, so the list is rebuilt each time and the selection
    // looked up afterwards.
    fallback_->clear();
    for (auto choice : ProviderPaneLogic::fallbackChoices(store.primarySource()))
        fallback_->addItem(qs(ModelSourceCopy::name(choice)),
                           choice ? static_cast<int>(*choice) : -1);
    const int fallbackRaw = store.fallbackSource() ? static_cast<int>(*store.fallbackSource()) : -1;
    // If the stored fallback is not among the choices, findData() gives -1 and the first row is
    // selected instead of none. The store is not changed by this.
    fallback_->setCurrentIndex(std::max(0, fallback_->findData(fallbackRaw)));

    placeSourceSections();
    for (auto& [vendor, rows] : keys_) {
        const QString text = qs(model_.keys().text(vendor));
        // Writing the text back would move the cursor to the end, so it is done only when the
        // model holds something different, for example after a key was removed. The path fields
        // below follow the same rule.
        if (rows.field->text() != text) rows.field->setText(text);
        const auto error = model_.keys().error(vendor);
        // A line on its way out keeps its last text while it fades.
        if (error) rows.error->setText(qs(*error));
        rows.errorReveal->setShown(error.has_value());
    }
    for (auto& [vendor, rows] : agents_) {
        const auto status = model_.agents().status(vendor);
        formkit::setNote(rows.status, qs(ModelSourceCopy::cliStatus(status, vendor)),
                         ModelSourceCopy::cliStatusIsProblem(status) ? NoteStyle::failure
                                                                     : NoteStyle::secondary);
        // A missing path and an empty field are treated alike, which matches the handler that
        // stores an empty field as no path.
        const QString path = qs(store.cliPaths()[vendor].value_or(""));
        if (rows.path->text() != path) rows.path->setText(path);
    }
    const auto note =
        ModelSourceCopy::onDeviceLanguageNote(store.primarySource(), store.fallbackSource());
    // Hides the widget around the note, not just the label, so no empty section is left behind.
    languageNote_->parentWidget()->setVisible(note.has_value());
    if (note) languageNote_->setText(qs(*note));
}

}  // namespace tone
