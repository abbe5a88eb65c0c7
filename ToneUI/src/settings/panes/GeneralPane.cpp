/*
 * Builds the general settings page and keeps it in step with the store. The constructor lays out
 * the sections, ties the controls to the model or the store, ties the store's signals to the
 * rebuild methods and ends with refresh, which fills in the current values. From then on a click
 * changes the data, and rows are made anew when the store reports the change, instead of being
 * edited in place. The text for a new addressee goes into the model as it is typed, and
 * updateAddButton decides from the fields whether it can be added.
 */
#include "Panes.h"

#include "ToneCapture/KeyCombo.h"
#include "ToneUI/onboarding/GestureDiagram.h"
#include "ToneUI/settings/LanguageSearchList.h"
#include "ToneUI/settings/PaneLogic.h"

#include <QMenu>

namespace tone {

using formkit::clearLayout;
using formkit::NoteStyle;
using formkit::qs;

namespace {

// Tone and addressee titles go through here as plain text, so one with angle brackets appears as
// typed and is not read as markup.
QLabel* plain(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

GeneralPane::GeneralPane(SettingsModel& model, QWidget* parent) : FormPage(parent), model_(model) {
    SettingsStore& store = model_.settings();

    QVBoxLayout* lion = addSection();
    bubble_ = new QCheckBox("Show the lion next to my selection");
    // Capturing the reference binds to the store itself and not to this constructor's local name,
    // so it stays valid for as long as the store does. clicked is sent for the user's clicks and
    // not for setChecked, so refresh can set the box without writing back.
    connect(bubble_, &QCheckBox::clicked, this, [&store](bool on) { store.setBubbleEnabled(on); });
    lion->addWidget(bubble_);
    lion->addWidget(new GestureDiagram(GestureDiagram::defaultStep));
    lion->addWidget(formkit::note(qs(KeyCombo::defaultCombo().displayString()) +
                                  " opens the same menu, whether or not the lion is shown."));

    QVBoxLayout* menu = addSection("The lion's menu");
    toneRows_ = new QVBoxLayout;
    menu->addLayout(toneRows_);
    toneNotice_ = formkit::note(qs(GeneralPaneLogic::menuLimitNotice), NoteStyle::warning);
    menu->addWidget(toneNotice_);
    // A push button with a menu keeps room for its arrow beside the text; a tool button
    // would draw the arrow into the text's last letters.
    addTone_ = new QPushButton("Add a tone…");
    addTone_->setMenu(new QMenu(addTone_));
    menu->addLayout(formkit::row({addTone_}));
    toneEmpty_ =
        formkit::note("The menu has no rewrites in it — clicking the lion offers only Expand.");
    menu->addWidget(toneEmpty_);

    QVBoxLayout* translate = addSection("Translate to");
    languageRows_ = new QVBoxLayout;
    translate->addLayout(languageRows_);
    addLanguage_ = new QPushButton("Add a language…");
    connect(addLanguage_, &QPushButton::clicked, this, &GeneralPane::showLanguagePicker);
    translate->addLayout(formkit::row({addLanguage_}));
    languageNotice_ = formkit::note(qs(GeneralPaneLogic::menuLimitNotice), NoteStyle::warning);
    translate->addWidget(languageNotice_);
    languageEmpty_ = formkit::note(
        "With no languages here, Translate offers English — and this list fills back in from "
        "your computer's languages next launch.");
    translate->addWidget(languageEmpty_);

    QVBoxLayout* studio = addSection("Addressees on the studio's row");
    roleRows_ = new QVBoxLayout;
    studio->addLayout(roleRows_);
    studio->addWidget(
        formkit::note("Up to four. The rest are still one click away in the studio, under \"…\"."));

    QVBoxLayout* own = addSection("Your own addressees");
    ownRows_ = new QVBoxLayout;
    own->addLayout(ownRows_);
    roleName_ = new QLineEdit;
    roleName_->setPlaceholderText("Name — \"Investor\"");
    own->addWidget(roleName_);
    roleInstruction_ = new QPlainTextEdit;
    roleInstruction_->setPlaceholderText(
        "What the model should know — \"The message is addressed to an investor.\"");
    // The field's height follows its font: with a line spacing of 17 it lies between 46 and 80
    // pixels, that is two to four lines and 12 pixels around them.
    const int line = roleInstruction_->fontMetrics().lineSpacing();
    roleInstruction_->setMinimumHeight(2 * line + 12);
    roleInstruction_->setMaximumHeight(4 * line + 12);
    own->addWidget(roleInstruction_);
    addRole_ = new QPushButton("Add addressee");
    own->addLayout(formkit::row({addRole_}));
    own->addWidget(formkit::note(
        "The studio asks who a message is for. \"Softer\" means something different to a manager "
        "than to a friend, which is the one thing a tone cannot say on its own."));
    // textEdited reports typing alone, so the setText in refresh does not come back here.
    connect(roleName_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.newRoleTitle = text.toStdString();
        updateAddButton();
    });
    connect(roleInstruction_, &QPlainTextEdit::textChanged, this, [this] {
        model_.newRoleInstruction = roleInstruction_->toPlainText().toStdString();
        updateAddButton();
    });
    connect(addRole_, &QPushButton::clicked, this, [this] {
        // addCustomRole takes no arguments and works from the drafts the two handlers above
        // stored. A refusal leaves the fields as typed. On success, clearing the name sends no
        // textEdited and leaves newRoleTitle alone, while clearing the instruction does send
        // textChanged, which empties newRoleInstruction and checks the button again.
        if (!model_.addCustomRole()) return;
        roleName_->clear();
        roleInstruction_->clear();
    });

    QVBoxLayout* login = addSection();
    launch_ = new QCheckBox("Start Quorvel when I log in");
    connect(launch_, &QCheckBox::clicked, this, [this](bool on) {
        model_.setLaunchAtLogin(on);
        // Reads the state back, so the box shows what the model reports and not merely what was
        // clicked, along with an error if there is one.
        refresh();
    });
    login->addWidget(launch_);
    launchError_ = formkit::note({}, NoteStyle::warning);
    login->addWidget(launchError_);

    QVBoxLayout* adv = addSection();
    advanced_ = new QCheckBox("Show advanced settings");
    connect(advanced_, &QCheckBox::clicked, this,
            [&store](bool on) { store.setShowsAdvancedSettings(on); });
    adv->addWidget(advanced_);
    adv->addWidget(formkit::note(
        "Adds the Models and Debug screens, a fallback source, and the choice of how the tone "
        "meter scores your text. Nothing you have already set changes."));
    finish();

    connect(&store, &SettingsStore::bubbleEnabledChanged, this, &GeneralPane::refresh);
    connect(&store, &SettingsStore::showsAdvancedSettingsChanged, this, &GeneralPane::refresh);
    connect(&store, &SettingsStore::favoriteToneIDsChanged, this, &GeneralPane::rebuildTones);
    connect(&store, &SettingsStore::favoriteLanguagesChanged, this, &GeneralPane::rebuildLanguages);
    connect(&store, &SettingsStore::favoriteToneIDsChanged, this, &GeneralPane::rebuildLanguages);
    connect(&store, &SettingsStore::favoriteRoleIDsChanged, this, &GeneralPane::rebuildRoles);
    // Custom addressees bear on both lists, the studio's check boxes and the user's own entries,
    // so one signal drives two rebuilds.
    connect(&store, &SettingsStore::customRolesChanged, this, &GeneralPane::rebuildRoles);
    connect(&store, &SettingsStore::customRolesChanged, this, &GeneralPane::rebuildOwnRoles);
    // Has to come after the sections are built: rebuildTones, for one, also sets the notice in the
    // language section.
    refresh();
}

void GeneralPane::refresh() {
    const SettingsStore& store = model_.settings();
    bubble_->setChecked(store.bubbleEnabled());
    advanced_->setChecked(store.showsAdvancedSettings());
    launch_->setChecked(model_.launchAtLoginEnabled());
    launchError_->setVisible(model_.launchError().has_value());
    if (model_.launchError())
        formkit::setNote(launchError_, qs(*model_.launchError()), NoteStyle::warning);
    // Setting the text even when equal would move the cursor to the end in the middle of typing.
    if (roleName_->text().toStdString() != model_.newRoleTitle)
        roleName_->setText(qs(model_.newRoleTitle));
    rebuildTones();
    rebuildLanguages();
    rebuildRoles();
    rebuildOwnRoles();
    updateAddButton();
}

// Redraws the rows, both limit notices and the add menu in one pass, since adding or removing a
// tone alters the rows and the addable list together.
void GeneralPane::rebuildTones() {
    clearLayout(toneRows_);
    const auto& tones = model_.services().tones;
    const auto& favorites = model_.settings().favoriteToneIDs();
    const auto shown = GeneralPaneLogic::favoriteTones(favorites, tones);
    for (const Tone& tone : shown) {
        const QString title = qs(tone.title);
        auto* up = formkit::iconButton("chevron.up", "Move " + title + " up");
        auto* down = formkit::iconButton("chevron.down", "Move " + title + " down");
        auto* remove = formkit::iconButton("minus.circle", "Remove " + title + " from the menu");
        // The handlers keep the ID by value, because the list this tone is read from is gone when
        // they run.
        const ToneID id = tone.id;
        connect(up, &QToolButton::clicked, this, [this, id] { model_.moveFavoriteTone(id, -1); });
        connect(down, &QToolButton::clicked, this, [this, id] { model_.moveFavoriteTone(id, 1); });
        // A toggle takes the tone out here because the row stands for a favourite; the same call
        // in the add menu puts one in.
        connect(remove, &QToolButton::clicked, this, [this, id] { model_.toggleFavoriteTone(id); });
        auto* row = new QHBoxLayout;
        row->addWidget(plain(qs(tone.emoji)));
        row->addWidget(plain(title));
        row->addStretch(1);
        for (QWidget* w : {static_cast<QWidget*>(up), static_cast<QWidget*>(down),
                           static_cast<QWidget*>(remove)})
            row->addWidget(w);
        toneRows_->addLayout(row);
    }
    const bool over = model_.isOverMenuLimit();
    toneNotice_->setVisible(over);
    languageNotice_->setVisible(over);
    toneEmpty_->setVisible(shown.empty());
    QMenu* menu = addTone_->menu();
    menu->clear();
    const auto addable = GeneralPaneLogic::addableTones(favorites, tones);
    for (const Tone& tone : addable) {
        QAction* action = menu->addAction(qs(tone.emoji) + "  " + qs(tone.title));
        const ToneID id = tone.id;
        connect(action, &QAction::triggered, this, [this, id] { model_.toggleFavoriteTone(id); });
    }
    // With nothing left to add the button goes, instead of opening an empty menu.
    addTone_->setVisible(!addable.empty());
}

void GeneralPane::rebuildLanguages() {
    clearLayout(languageRows_);
    const auto& languages = model_.settings().favoriteLanguages();
    for (const LanguageCode& code : languages) {
        const QString name = qs(code.englishName());
        auto* row = new QHBoxLayout;
        row->addWidget(plain(name));
        // The native name is added where it differs, so a language with one name for both is not
        // written twice.
        if (code.nativeName() != code.englishName()) {
            QLabel* native = formkit::note(qs(code.nativeName()));
            native->setWordWrap(false);
            row->addWidget(native);
        }
        row->addStretch(1);
        auto* up = formkit::iconButton("chevron.up", "Move " + name + " up");
        auto* down = formkit::iconButton("chevron.down", "Move " + name + " down");
        auto* remove = formkit::iconButton("minus.circle", "Remove " + name);
        // The code is copied into each handler: the list it comes from is the one these calls
        // change.
        connect(up, &QToolButton::clicked, this,
                [this, code] { model_.moveFavoriteLanguage(code, -1); });
        connect(down, &QToolButton::clicked, this,
                [this, code] { model_.moveFavoriteLanguage(code, 1); });
        connect(remove, &QToolButton::clicked, this,
                [this, code] { model_.toggleFavoriteLanguage(code); });
        row->addWidget(up);
        row->addWidget(down);
        row->addWidget(remove);
        languageRows_->addLayout(row);
    }
    languageEmpty_->setVisible(languages.empty());
    languageNotice_->setVisible(model_.isOverMenuLimit());
}

void GeneralPane::showLanguagePicker() {
    auto* picker = new LanguageSearchList(model_.settings().favoriteLanguages(),
                                          model_.settings().systemLanguages(), nullptr, this);
    // Each press makes a new picker; deletion on close keeps them from piling up as children of
    // the pane.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // Qt defers the deletion that follows a close, so closing from inside the picker's own
    // callback does not destroy the lambda while it runs.
    picker->onPick = [this, picker](const LanguageCode& code) {
        model_.toggleFavoriteLanguage(code);
        picker->close();
    };
    picker->popUpBelow(addLanguage_);
}

// The model decides which boxes may be used, and ticking one can change the answer for the others,
// so the boxes are all made anew when the favourites change.
void GeneralPane::rebuildRoles() {
    clearLayout(roleRows_);
    const auto& favorites = model_.settings().favoriteRoleIDs();
    for (const Role& role : model_.roles()) {
        auto* box = new QCheckBox(qs(role.title));
        box->setChecked(std::find(favorites.begin(), favorites.end(), role.id) != favorites.end());
        box->setEnabled(model_.isRoleSwitchEnabled(role));
        const RoleID id = role.id;
        connect(box, &QCheckBox::clicked, this,
                [this, id](bool on) { model_.setFavoriteRole(id, on); });
        roleRows_->addWidget(box);
    }
}

void GeneralPane::rebuildOwnRoles() {
    clearLayout(ownRows_);
    for (const Role& role : model_.settings().customRoles()) {
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(plain(qs(role.title)));
        QLabel* instruction = formkit::note(qs(role.instruction));
        // A long instruction is cut off after two lines: with a line spacing of 16 the label gets
        // at most 34 pixels.
        instruction->setMaximumHeight(2 * instruction->fontMetrics().lineSpacing() + 2);
        text->addWidget(instruction);
        auto* remove = formkit::iconButton("minus.circle", "Remove " + qs(role.title));
        const RoleID id = role.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { model_.removeCustomRole(id); });
        auto* row = new QHBoxLayout;
        row->addLayout(text, 1);
        row->addWidget(remove, 0, Qt::AlignTop);
        ownRows_->addLayout(row);
    }
}

// Runs after each edit of the two fields and at the end of refresh, as both texts have to hold
// something before the button works.
void GeneralPane::updateAddButton() {
    // Trims spaces and tabs only: an instruction of line breaks passes here and adds nothing.
    auto blank = [](const QString& text) {
        // An empty text skips the loop and counts as blank, as does a space followed by a tab; a
        // single letter ends the search at once.
        for (QChar c : text)
            if (c != ' ' && c != '\t') return false;
        return true;
    };
    addRole_->setEnabled(!blank(roleName_->text()) && !blank(roleInstruction_->toPlainText()));
}

}  // namespace tone
