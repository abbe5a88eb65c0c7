/*
 * Builds the widgets of four settings panes: models, context, debug and about. Each constructor
 * lays out its page, connects user actions to the store, the model or a callback, connects change
 * signals to refresh(), and ends with a first refresh() that fills in the values. Data therefore
 * runs in a loop: a click writes to the store or model, a change signal comes back, and refresh()
 * reads the state again. ModelsPane throws its widgets away and rebuilds them on each refresh,
 * while the other three keep their widgets and change only text, visibility or enabled state.
 */
#include "Panes.h"

#include "ToneUI/settings/PaneLogic.h"
#include "ToneUI/settings/SettingsCopy.h"

#include <QFormLayout>
#include <QGroupBox>

namespace tone {

using formkit::clearLayout;
using formkit::NoteStyle;
using formkit::qs;

// The holder gives the model sections a layout of their own. refresh() can then empty that layout
// at any time without touching the rest of the page's column.
ModelsPane::ModelsPane(SettingsModel& model, QWidget* parent) : FormPage(parent), model_(model) {
    auto* holder = new QWidget;
    sections_ = new QVBoxLayout(holder);
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(12);
    column()->addWidget(holder);
    finish();
    SettingsStore& store = model_.settings();
    // The signals can share one loop only while their signatures are identical, because the braced
    // list needs a single element type. A signal with other arguments needs its own connect call.
    for (auto signal : {&SettingsStore::primarySourceChanged, &SettingsStore::fallbackSourceChanged,
                        &SettingsStore::sourceModelsChanged})
        connect(&store, signal, this, &ModelsPane::refresh);
    refresh();
}

// Returns a box without a parent, so the caller has to add it to a layout. A source with no
// catalogue options gets an explanatory note in place of the picker and returns early.
QWidget* ModelsPane::makeSection(ModelSource source, bool isFallback) {
    auto* box = new QGroupBox(qs(ModelSourceCopy::modelLabel(source, isFallback)));
    auto* layout = new QVBoxLayout(box);
    const auto options = ModelCatalog::options(source);
    if (options.empty()) {
        layout->addWidget(formkit::note(qs(ModelSourceCopy::modelNote(source))));
        return box;
    }
    auto* picker = new QComboBox;
    for (const ModelOption& option : options) picker->addItem(qs(option.title), qs(option.id));
    const std::string stored = model_.settings().cloudModel(source);
    // The selected row comes from the model's modelSelection(), while the hint below is worded
    // from the id read straight from the store. If no item carries the selected id, findData()
    // gives -1 and the picker shows no choice.
    picker->setCurrentIndex(picker->findData(qs(model_.modelSelection(source))));
    // The source is captured by value, so a choice is stored for the source this section was built
    // for, even if another one has become primary since.
    connect(picker, &QComboBox::activated, this, [this, picker, source](int index) {
        model_.settings().setCloudModel(picker->itemData(index).toString().toStdString(), source);
    });
    layout->addLayout(formkit::row({new QLabel("Default"), picker}));
    layout->addWidget(formkit::note(qs(ModelsPaneLogic::hint(source, stored))));
    return box;
}

// Rebuilds everything because both the number of sections and their contents depend on the chosen
// sources: one section with no fallback, two with one. Pointers to widgets inside a section must
// not be kept across a refresh.
void ModelsPane::refresh() {
    clearLayout(sections_);
    const SettingsStore& store = model_.settings();
    sections_->addWidget(makeSection(store.primarySource(), false));
    if (store.fallbackSource()) sections_->addWidget(makeSection(*store.fallbackSource(), true));
}

// The note, the settings button, the picker row and the last note are all created here once.
// refresh() decides which of them show, so their order on the page stays fixed.
ContextPane::ContextPane(SettingsModel& model, QWidget* parent) : FormPage(parent), model_(model) {
    SettingsStore& store = model_.settings();
    QVBoxLayout* section = addSection("Context");
    enabled_ = new QCheckBox("Understand the conversation on screen");
    connect(enabled_, &QCheckBox::clicked, this,
            [&store](bool on) { store.setContextEnabled(on); });
    section->addWidget(enabled_);
    explanation_ = formkit::note({});
    section->addWidget(explanation_);
    note_ = formkit::note({}, NoteStyle::warning);
    section->addWidget(note_);
    noteReveal_ = animate(note_, model_);
    auto* openSettings = new QPushButton("Open Screen Recording settings");
    connect(openSettings, &QPushButton::clicked, this, [this] {
        // The callback may be unset, in which case a click does nothing.
        if (model_.services().openScreenRecordingSettings)
            model_.services().openScreenRecordingSettings();
    });
    section->addLayout(formkit::row({openSettings}));
    openSettings_ = animate(openSettings, model_);
    // Label and picker share one widget so that a single setVisible() call hides both. Zero
    // margins keep the row in line with the others.
    pickerRow_ = new QWidget;
    picker_ = new QComboBox;
    auto* pickerLayout = formkit::row({new QLabel("Model"), picker_});
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerRow_->setLayout(pickerLayout);
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        model_.setContextModel(picker_->itemData(index).toString().toStdString());
    });
    section->addWidget(pickerRow_);
    anthropicOnly_ = formkit::note(qs(ContextPaneLogic::anthropicOnlyNote));
    section->addWidget(anthropicOnly_);
    finish();
    for (auto signal : {&SettingsStore::contextEnabledChanged, &SettingsStore::primarySourceChanged,
                        &SettingsStore::contextModelsChanged})
        connect(&store, signal, this, &ContextPane::refresh);
    // The warning and the settings button are read from the model and not from the store, so the
    // store's signals alone would not keep them current.
    connect(&model_, &SettingsModel::stateChanged, this, &ContextPane::refresh);
    refresh();
}

void ContextPane::refresh() {
    const SettingsStore& store = model_.settings();
    enabled_->setChecked(store.contextEnabled());
    const auto note = model_.contextNote();
    // The text is replaced only when there is a new note. When the note goes away the label keeps
    // its old words, so it does not turn blank while it animates out.
    if (note) note_->setText(qs(*note));
    noteReveal_->setShown(note.has_value());
    // The button follows this one decision, not the note, so a note can appear without it.
    openSettings_->setShown(model_.contextDecision() == ContextDecision::screenRecordingDenied);
    const ModelSource primary = store.primarySource();
    const auto options = ModelCatalog::options(primary);
    const bool reads = supportsConversationContext(primary);
    // There are three outcomes. A source that can read the conversation and has models shows the
    // picker; one that can read it but has no models shows neither picker nor note; one that
    // cannot read it shows only the note.
    const bool picker = reads && !options.empty();
    pickerRow_->setVisible(picker);
    explanation_->setText(qs(ContextPaneLogic::explanation(picker)));
    anthropicOnly_->setVisible(!reads);
    // The list depends on the primary source, so it is refilled before the selection is looked up.
    // With no options the lookup gives -1, which is harmless because the row is hidden then.
    picker_->clear();
    for (const ModelOption& option : options) picker_->addItem(qs(option.title), qs(option.id));
    picker_->setCurrentIndex(picker_->findData(
        qs(ContextPaneLogic::modelSelection(primary, store.contextModels()[primary]))));
}

DebugPane::DebugPane(SettingsModel& model, QWidget* parent) : FormPage(parent), model_(model) {
    // The click handlers below keep using this object through the reference, so the model's
    // services must outlive the pane.
    const DebugFacilities& facilities = model_.services().debugFacilities;
    QVBoxLayout* environment = addSection("Environment");
    auto* form = new QFormLayout;
    accessIcon_ = new QLabel;
    access_ = new QLabel;
    auto* accessRow = new QHBoxLayout;
    accessRow->setSpacing(4);
    accessRow->addWidget(accessIcon_);
    accessRow->addWidget(access_);
    accessRow->addStretch(1);
    form->addRow("Accessibility", accessRow);
    environment->addLayout(form);
    // These rows sit in their own widget so that refresh() can hide them together while there is
    // no snapshot. The accessibility row stays outside because it does not depend on one.
    environmentRows_ = new QWidget;
    auto* rows = new QFormLayout(environmentRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    // These labels double as the keys refresh() uses. Rename one here and it must be renamed there
    // too, since operator[] would otherwise insert a null label and the setText() call would
    // dereference it.
    for (const char* label : {"Version", "System", "API key", "History"}) {
        auto* value = new QLabel;
        // QLabel guesses the format by default, so a value that looks like markup would be
        // rendered as such. Plain text shows it literally.
        value->setTextFormat(Qt::PlainText);
        rows->addRow(label, value);
        values_[label] = value;
    }
    environment->addWidget(environmentRows_);

    QVBoxLayout* permissions = addSection("Permissions");
    permissions->addWidget(formkit::note(
        "Accessibility is the only permission Quorvel asks for. Resetting it turns off the "
        "accessibility Quorvel turned on and brings the first-run window back, so turning it on "
        "can be tried from the beginning."));
    auto* reset = new QPushButton("Reset Accessibility permission");
    connect(reset, &QPushButton::clicked, this, [this] { model_.resetAccessibility(); });
    permissions->addLayout(formkit::row({reset}));
    resetError_ = formkit::note({}, NoteStyle::failure);
    permissions->addWidget(resetError_);
    resetErrorReveal_ = animate(resetError_, model_);
    // Offered only where the desktop has accessibility settings to open.
    if (facilities.openAccessibilitySettings) {
        auto* open = new QPushButton("Open Accessibility settings");
        // No check is needed inside this handler, as the button exists only if the callback was
        // set when the pane was built. The reveal button below always exists and so checks on each
        // click.
        connect(open, &QPushButton::clicked, this,
                [&facilities] { facilities.openAccessibilitySettings(); });
        permissions->addLayout(formkit::row({open}));
    }

    QVBoxLayout* files = addSection("Files and logs");
    auto* reveal = new QPushButton("Reveal app data in the file manager");
    connect(reveal, &QPushButton::clicked, this, [&facilities] {
        if (facilities.revealAppData) facilities.revealAppData();
    });
    files->addLayout(formkit::row({reveal}));
    auto* command = new QLabel(qs(DiagnosticsReport::logCommand));
    command->setTextFormat(Qt::PlainText);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    command->setFont(QFont("monospace"));
    files->addWidget(command);
    auto* copy = new QPushButton("Copy diagnostics");
    connect(copy, &QPushButton::clicked, this, [this] { model_.copyDiagnostics(); });
    badge_ = makeBadge("Diagnostics copied", model_);
    files->addLayout(formkit::row({copy, badge_->target()}));
    files->addWidget(formkit::note(
        "Diagnostics are versions, settings and counts. Neither your API key nor any text you "
        "rewrote is in them."));
    finish();
    // This connection follows the badge's own changes. refresh() sets the same state again, which
    // also gives the check mark its right state when the pane is first built.
    connect(&model_.diagnosticsCopied(), &ConfirmationBadge::visibleChanged, badge_,
            &formkit::Reveal::setShown);
    connect(&model_, &SettingsModel::stateChanged, this, &DebugPane::refresh);
    refresh();
}

void DebugPane::refresh() {
    const bool granted = model_.polls().accessibilityGranted();
    accessIcon_->setPixmap(
        formkit::icon(granted ? "checkmark.circle.fill" : "xmark.circle.fill",
                      granted ? QColor(0x28, 0xA7, 0x45) : QColor(0xC0, 0x1C, 0x28))
            .pixmap(14, 14));
    formkit::setNote(access_, granted ? "Granted" : "Not granted",
                     granted ? NoteStyle::plain : NoteStyle::failure);
    // The green goes on after setNote(), so the styling done there cannot replace it.
    QPalette palette = access_->palette();
    if (granted) palette.setColor(QPalette::WindowText, QColor(0x28, 0xA7, 0x45));
    access_->setPalette(palette);
    const auto& snapshot = model_.debugSnapshot();
    environmentRows_->setVisible(snapshot.has_value());
    // Without a snapshot the labels keep their old text, unseen because their container is hidden.
    // With version 2.1, build 40 and 12 of at most 50 entries, the rows read "2.1 (40)" and "12 of
    // 50". With history disabled the count is left out and the row reads "Off".
    if (snapshot) {
        values_["Version"]->setText(qs(snapshot->appVersion + " (" + snapshot->buildNumber + ")"));
        values_["System"]->setText(qs(snapshot->systemVersion));
        values_["API key"]->setText(snapshot->apiKeyStored ? "Stored" : "None");
        values_["History"]->setText(snapshot->historyEnabled
                                        ? qs(std::to_string(snapshot->historyCount) + " of " +
                                             std::to_string(snapshot->historyLimit))
                                        : "Off");
    }
    if (model_.resetError()) resetError_->setText(qs(*model_.resetError()));
    resetErrorReveal_->setShown(model_.resetError().has_value());
    badge_->setShown(model_.diagnosticsCopied().isVisible());
}

AboutPane::AboutPane(SettingsModel& model, QWidget* parent) : FormPage(parent), model_(model) {
    // Both button handlers refer to this object after the constructor returns, so it has to live
    // as long as the pane.
    const AboutFacilities& about = model_.services().aboutFacilities;
    QVBoxLayout* header = addSection();
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->setContentsMargins(0, 4, 0, 4);
    // With no icon the label is left out entirely, so the names start at the left edge. QIcon does
    // not enlarge a small image, so the fixed size reserves the full 64 by 64 either way.
    if (!about.icon.isNull()) {
        auto* icon = new QLabel;
        icon->setPixmap(about.icon.pixmap(64, 64));
        icon->setFixedSize(64, 64);
        row->addWidget(icon);
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new QLabel(qs(about.appName));
    name->setTextFormat(Qt::PlainText);
    // Scaling the label's own font keeps the heading in proportion to the user's font: 10 points
    // become 15.
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setWeight(QFont::DemiBold);
    name->setFont(big);
    names->addWidget(name);
    names->addWidget(formkit::note(qs("Version " + about.version + " (" + about.build + ")")));
    row->addLayout(names);
    row->addStretch(1);
    header->addLayout(row);

    QVBoxLayout* actions = addSection();
    update_ = new QPushButton("Check for Updates…");
    connect(update_, &QPushButton::clicked, this, [&about] {
        if (about.checkForUpdates) about.checkForUpdates();
    });
    actions->addLayout(formkit::row({update_}));
    auto* intro = new QPushButton("Show the introduction…");
    connect(intro, &QPushButton::clicked, this, [&about] {
        if (about.showIntroduction) about.showIntroduction();
    });
    actions->addLayout(formkit::row({intro}));
    column()->addWidget(formkit::note(
        "Quorvel rewrites the tone of whatever text you have selected, anywhere on this computer, "
        "and can score that text for tone before you send it."));
    finish();
    connect(&model_, &SettingsModel::stateChanged, this, &AboutPane::refresh);
    refresh();
}

// The name, version and icon are set once in the constructor; only the availability of the update
// check changes while the pane is open.
void AboutPane::refresh() {
    update_->setEnabled(model_.polls().canCheckForUpdates());
}

}  // namespace tone
