// The choice row and the result section of the studio view.

#include "StudioViewPrivate.h"
#include "ToneUI/lion/LionStyle.h"
#include "ToneUI/studio/QuickChoice.h"
#include "ToneUI/studio/StudioCopy.h"
#include "ToneUI/studio/StudioPresentation.h"

#include <QComboBox>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <unicode/uloc.h>
#include <unicode/unistr.h>

namespace tone {

namespace {

QString qs(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QPushButton* rowButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Fixed both ways, so a crowded row cannot squeeze the button below the size its text needs.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

/// The English name of the whole code ("Portuguese (Brazil)" for pt-br), so that two codes
/// with one base tell themselves apart; the code itself when ICU knows no name for it.
QString englishName(const LanguageCode& code) {
    const std::string& raw = code.rawValue();
    // A name equal to the code is taken as the sign that none is known, and ICU is not asked at
    // all.
    if (code.englishName() == raw) return QString::fromStdString(raw);
    char locale[ULOC_FULLNAME_CAPACITY] = {};
    // ICU functions return at once when the status already holds a failure, so the single check
    // after both calls covers the tag conversion too.
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(raw.c_str(), locale, ULOC_FULLNAME_CAPACITY, nullptr, &status);
    UChar name[256];
    // A name too long for the 256 units sets a failure status and falls back to the code's own
    // English name. The returned length is used below, so the text needs no terminator.
    const int32_t length = uloc_getDisplayName(locale, "en", name, 256, &status);
    if (U_FAILURE(status) || length <= 0) return QString::fromStdString(code.englishName());
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length);
}

// Takes item 0 until none is left, since the rest move up each time. The layout item is deleted at
// once but its widget only from the event loop, because the rebuild may have been set off by a
// click on that very button, whose signal is still being delivered.
void clear(QHBoxLayout* layout) {
    while (auto* item = layout->takeAt(0)) {
        if (auto* widget = item->widget()) widget->deleteLater();
        delete item;
    }
}

/// The draft editor's keys: Ctrl+C with nothing selected is the studio's Copy rather than
/// the editor's (empty) copy.
class EditorKeys : public QObject {
public:
    // The editor is also the parent, so the filter is freed with it and editor_ cannot outlive its
    // target.
    explicit EditorKeys(QPlainTextEdit* editor) : QObject(editor), editor_(editor) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) && !editor_->textCursor().hasSelection()) {
            // Qt sends this event first to ask whether the focused widget wants the key for
            // itself. Ignoring it and returning true keeps the editor from claiming it, so the key
            // goes on as a shortcut; with a selection the event passes through and the editor
            // copies as usual.
            event->ignore();
            return true;
        }
        return false;
    }

private:
    QPlainTextEdit* editor_;
};

// The content layout must not have a parent yet, as the row takes it over here. From then on its
// parentWidget() is this box, which showRoles() and showLanguages() use as the parent of their
// buttons.
QWidget* labelled(std::string_view label, QLayout* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* text = new QLabel(qs(label), box);
    row->addWidget(text);
    row->addLayout(content);
    return box;
}

}  // namespace

// Builds the frame of the row once. The role and language parts stay empty here and are filled by
// showRoles() and showLanguages(), while the list of tones does not change and is filled on the
// spot.
QWidget* StudioView::Private::buildChoiceRow() {
    auto* rowWidget = new QWidget(view);
    auto* row = new QHBoxLayout(rowWidget);
    row->setSpacing(10);

    roleRow = new QHBoxLayout;
    roleRow->setSpacing(4);
    row->addWidget(labelled(StudioCopy::addresseeLabel, roleRow, rowWidget), 1, Qt::AlignCenter);

    auto* toneBox = new QHBoxLayout;
    parts.tonePicker = new QComboBox(rowWidget);
    // Each entry carries the tone's id as its data, which showTone() and pickTone() match on, so
    // titles need not be unique.
    for (const Tone& tone : lists.tones)
        parts.tonePicker->addItem(QString::fromStdString(tone.emoji + "  " + tone.title),
                                  QString::fromStdString(tone.id.rawValue));
    // Only a pick by the user counts; showing the model's tone never calls the model.
    QObject::connect(parts.tonePicker, &QComboBox::activated, view,
                     [this](int index) { pickTone(index); });
    // Never narrower than its longest tone: Qt measures the emoji in the font's metrics, a
    // little narrower than the emoji font draws it, and the squeezed row cut "Professional".
    const QFontMetrics metrics = parts.tonePicker->fontMetrics();
    // Under the fixed policy the size hint would be the width, so the minimum has to exceed it: a
    // hint of 150 and 24 for the two letters give 174.
    parts.tonePicker->setMinimumWidth(parts.tonePicker->sizeHint().width() +
                                      metrics.horizontalAdvance(QStringLiteral("MM")));
    parts.tonePicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    toneBox->addWidget(parts.tonePicker);
    row->addWidget(labelled(StudioCopy::toneLabel, toneBox, rowWidget), 1, Qt::AlignCenter);

    languageRow = new QHBoxLayout;
    languageRow->setSpacing(4);
    // Kept in a member because the language search opens below this control.
    languageControl = labelled(StudioCopy::languageLabel, languageRow, rowWidget);
    row->addWidget(languageControl);
    rowWidget->setContentsMargins(14, 10, 14, 10);
    return rowWidget;
}

// Rebuilds the whole row from the model, so the tints and the menu need no separate updates when
// the role changes.
void StudioView::Private::showRoles() {
    clear(roleRow);
    // The old buttons are only waiting for deletion, so the pointers to them are dropped before
    // new ones are stored.
    parts.roleButtons.clear();
    parts.roleMenu = nullptr;
    auto* parent = roleRow->parentWidget();
    const auto& chosen = model.role();

    parts.anyone = rowButton(qs(StudioCopy::anyone), parent);
    // Having no role is a choice of its own and tints this button.
    setTinted(parts.anyone, !chosen);
    QObject::connect(parts.anyone, &QPushButton::clicked, view,
                     [this] { detach(model.chooseRole(std::nullopt)); });
    roleRow->addWidget(parts.anyone);

    const auto split = QuickChoice<Role>::make(lists.roles, lists.favoriteRoleIDs, 4,
                                               [](const Role& role) { return role.id; });
    for (const Role& role : split.quick) {
        auto* button = rowButton(QString::fromStdString(role.title), parent);
        // Compared by id, so a role whose title has changed since it was chosen is still marked.
        setTinted(button, chosen && chosen->id == role.id);
        // The role is captured by value, because the loop variable refers into split, which ends
        // with this method while the button lives on.
        QObject::connect(button, &QPushButton::clicked, view,
                         [this, role] { detach(model.chooseRole(role)); });
        roleRow->addWidget(button);
        parts.roleButtons.push_back(button);
    }
    // When the split leaves nothing over, no menu button is made and parts.roleMenu stays null.
    if (!split.rest.empty()) {
        parts.roleMenu = new QToolButton(parent);
        parts.roleMenu->setText(QStringLiteral("\u2026"));
        parts.roleMenu->setToolTip(qs(StudioCopy::addresseeMenuHelp));
        parts.roleMenu->setPopupMode(QToolButton::InstantPopup);
        // setMenu() takes no ownership, so the menu is a child of its button and goes with it when
        // the row is cleared.
        auto* menu = new QMenu(parts.roleMenu);
        for (const Role& role : split.rest) {
            QObject::connect(menu->addAction(QString::fromStdString(role.title)),
                             &QAction::triggered, view,
                             [this, role] { detach(model.chooseRole(role)); });
        }
        parts.roleMenu->setMenu(menu);
        roleRow->addWidget(parts.roleMenu);
    }
}

void StudioView::Private::showTone() {
    // A tone that is not in the list gives -1, which leaves the picker with no entry selected
    // rather than a wrong one.
    const int index = parts.tonePicker->findData(QString::fromStdString(model.tone().id.rawValue));
    parts.tonePicker->setCurrentIndex(index);
}

// Goes from the index to the id and from there to the tone, so it does not depend on picker and
// list having the same order. An id that matches no tone does nothing, and among equal ids the
// first one wins.
void StudioView::Private::pickTone(int index) {
    const QString id = parts.tonePicker->itemData(index).toString();
    for (const Tone& tone : lists.tones) {
        if (QString::fromStdString(tone.id.rawValue) != id) continue;
        detach(model.chooseTone(tone));
        return;
    }
}

void StudioView::Private::showLanguages() {
    clear(languageRow);
    parts.languageButtons.clear();
    auto* parent = languageRow->parentWidget();
    const auto& target = model.targetLanguage();

    parts.noTranslation = rowButton(qs(StudioCopy::noTranslation), parent);
    setTinted(parts.noTranslation, !target);
    QObject::connect(parts.noTranslation, &QPushButton::clicked, view,
                     [this] { detach(model.chooseTargetLanguage(std::nullopt)); });
    languageRow->addWidget(parts.noTranslation);

    // A copy, so a language added below lasts for this rebuild and does not stay in the list once
    // another is chosen.
    std::vector<LanguageCode> shown = lists.languages;
    // A language picked through the search may be missing from the list and gets a button of its
    // own, so the active choice stays visible: en and de in the list with fr as target make three
    // buttons.
    if (target && std::find(shown.begin(), shown.end(), *target) == shown.end())
        shown.push_back(*target);
    for (const LanguageCode& code : shown) {
        auto* button = rowButton(QString::fromStdString(code.base()).toUpper(), parent);
        // The button shows just the base code, so the tooltip has to tell regional variants apart.
        button->setToolTip(englishName(code));
        // An empty target equals no code, so then none of these is tinted and the button for no
        // translation is.
        setTinted(button, target == code);
        QObject::connect(button, &QPushButton::clicked, view,
                         [this, code] { detach(model.chooseTargetLanguage(code)); });
        languageRow->addWidget(button);
        parts.languageButtons.push_back(button);
    }
    parts.moreLanguages = rowButton(QStringLiteral("\u2026"), parent);
    setTinted(parts.moreLanguages, false);
    parts.moreLanguages->setToolTip(qs(StudioCopy::anyLanguageHelp));
    QObject::connect(parts.moreLanguages, &QPushButton::clicked, view,
                     [this] { openLanguageSearch(); });
    languageRow->addWidget(parts.moreLanguages);
}

void StudioView::Private::openLanguageSearch() {
    // A list that is still open gives way to the new one, so repeated clicks do not pile up
    // popups.
    if (search) search->deleteLater();
    search = new LanguageSearchList({}, lists.systemLanguages, [this] {
        if (search) search->close();
        if (actions.onManageLanguages) actions.onManageLanguages();
    });
    search->setAttribute(Qt::WA_DeleteOnClose);
    search->onPick = [this](const LanguageCode& code) {
        // With WA_DeleteOnClose the list is deleted later from the event loop, so this handler can
        // finish and code is still valid on the next line even if it refers to the list's own
        // data.
        if (search) search->close();
        detach(model.chooseTargetLanguage(code));
    };
    search->popUpBelow(languageControl);
}

// Creates the widgets of the section once; showHeading() and showDraft() later change just their
// text, visibility and enabled state. Draft and error are two pages of one stack, so they are
// never seen together.
QWidget* StudioView::Private::buildResult() {
    auto* section = new QWidget(view);
    auto* stack = new QVBoxLayout(section);
    stack->setSpacing(6);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* title = new QLabel(qs(StudioCopy::recommended), section);
    title->setFont(LionStyle::callout());
    // One altered copy of the title's palette, reused below for the step label, the edited note
    // and the error suggestion so that they share a color.
    QPalette secondary = title->palette();
    secondary.setColor(QPalette::WindowText, LionStyle::secondary());
    title->setPalette(secondary);
    heading->addWidget(title);
    parts.spinner = new studio::Spinner(section);
    heading->addWidget(parts.spinner);
    // Pushes the stepper and the edited note to the right end of the heading.
    heading->addStretch(1);

    parts.stepper = new QWidget(section);
    parts.stepper->setToolTip(qs(StudioCopy::stepperHelp));
    auto* stepper = new QHBoxLayout(parts.stepper);
    stepper->setContentsMargins(0, 0, 0, 0);
    stepper->setSpacing(2);
    parts.back = new QToolButton(parts.stepper);
    parts.back->setAutoRaise(true);
    parts.back->setIcon(studio::symbol("chevron.left", LionStyle::secondary(), 12));
    // The handlers of both step buttons change nothing but the model; label and enabled states are
    // read back from it in showHeading().
    QObject::connect(parts.back, &QToolButton::clicked, view,
                     [this] { model.showPreviousAttempt(); });
    parts.stepLabel = new QLabel(parts.stepper);
    QFont digits = LionStyle::caption();
    parts.stepLabel->setFont(digits);
    parts.stepLabel->setPalette(secondary);
    parts.forward = new QToolButton(parts.stepper);
    parts.forward->setAutoRaise(true);
    parts.forward->setIcon(studio::symbol("chevron.right", LionStyle::secondary(), 12));
    QObject::connect(parts.forward, &QToolButton::clicked, view,
                     [this] { model.showNextAttempt(); });
    stepper->addWidget(parts.back);
    stepper->addWidget(parts.stepLabel);
    stepper->addWidget(parts.forward);
    heading->addWidget(parts.stepper);

    parts.editedNote = new QLabel(qs(StudioCopy::edited), section);
    parts.editedNote->setFont(LionStyle::caption());
    parts.editedNote->setPalette(secondary);
    heading->addWidget(parts.editedNote);
    stack->addLayout(heading);

    resultStack = new QStackedWidget(section);
    draftFrame = new studio::DraftFrame(resultStack);
    auto* inset = new QVBoxLayout(draftFrame);
    inset->setContentsMargins(6, 6, 6, 6);
    parts.editor = new QPlainTextEdit(draftFrame);
    parts.editor->setFrameShape(QFrame::NoFrame);
    parts.editor->setFont(LionStyle::body());
    // The viewport fill and the style sheet background are both turned off, so the frame behind
    // the editor shows through.
    parts.editor->viewport()->setAutoFillBackground(false);
    parts.editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    parts.editor->installEventFilter(new EditorKeys(parts.editor));
    draftFrame->watchFocusOf(parts.editor);
    // Two lines at least: a conversation strip never squeezes the draft out of sight (the
    // window grows instead).
    parts.editor->setMinimumHeight(parts.editor->fontMetrics().lineSpacing() * 2 + 8);
    QObject::connect(parts.editor, &QPlainTextEdit::textChanged, view, [this] {
        // The signal also fires when showDraft() writes to the editor. Without this test each
        // streamed piece would count as an edit by the user, marking the draft as edited and
        // clearing the attempts.
        if (writingDraft) return;
        model.editDraft(parts.editor->toPlainText().toStdString());
    });
    inset->addWidget(parts.editor);
    resultStack->addWidget(draftFrame);

    parts.errorLine = new QWidget(resultStack);
    auto* error = new QVBoxLayout(parts.errorLine);
    error->setContentsMargins(0, 0, 0, 0);
    error->setSpacing(4);
    auto* messageRow = new QHBoxLayout;
    messageRow->setSpacing(6);
    auto* triangle = new QLabel(parts.errorLine);
    triangle->setPixmap(studio::symbol("exclamationmark.triangle", LionStyle::primary(), 14));
    messageRow->addWidget(triangle, 0, Qt::AlignTop);
    parts.errorMessage = new QLabel(parts.errorLine);
    parts.errorMessage->setWordWrap(true);
    // Keeps Qt from taking error text that contains angle brackets for rich text; it is shown
    // character by character.
    parts.errorMessage->setTextFormat(Qt::PlainText);
    // Whole and selectable: an agent's error output (many lines) can be read and copied.
    parts.errorMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageRow->addWidget(parts.errorMessage, 1);
    error->addLayout(messageRow);
    parts.errorSuggestion = new QLabel(parts.errorLine);
    parts.errorSuggestion->setWordWrap(true);
    parts.errorSuggestion->setTextFormat(Qt::PlainText);
    parts.errorSuggestion->setFont(LionStyle::callout());
    parts.errorSuggestion->setPalette(secondary);
    error->addWidget(parts.errorSuggestion);
    // Takes the spare height, so message and suggestion stay together at the top of the page.
    error->addStretch(1);
    resultStack->addWidget(parts.errorLine);
    // The stretch gives extra window height to the draft or error rather than to the heading.
    stack->addWidget(resultStack, 1);
    section->setContentsMargins(14, 10, 14, 10);
    return section;
}

// Reads everything from the model anew, so it can be called after a change of result, attempts or
// edited mark without knowing which one it was.
void StudioView::Private::showHeading() {
    const auto heading = StudioPresentation::heading(model);
    parts.spinner->setVisible(heading.spinner);
    parts.stepper->setVisible(heading.stepper);
    parts.editedNote->setVisible(heading.editedNote);
    const auto& attempts = model.attempts();
    parts.back->setEnabled(attempts.canGoBack());
    parts.forward->setEnabled(attempts.canGoForward());
    parts.stepLabel->setText(QString::fromStdString(attempts.label()));
    if (const auto* failed = model.result().asFailed()) {
        parts.errorMessage->setText(QString::fromStdString(failed->error.message()));
        const auto suggestion = failed->error.suggestion();
        parts.errorSuggestion->setVisible(suggestion.has_value());
        // Without a suggestion the text is emptied as well as hidden, so one from an earlier error
        // cannot linger.
        parts.errorSuggestion->setText(QString::fromStdString(suggestion.value_or("")));
        resultStack->setCurrentWidget(parts.errorLine);
    } else {
        resultStack->setCurrentWidget(draftFrame);
    }
}

void StudioView::Private::showDraft() {
    const QString draft = QString::fromStdString(model.draft());
    const QString shown = parts.editor->toPlainText();
    // When the user types, the editor already holds the text that the model takes over. Stopping
    // here keeps that change from being written back and disturbing the cursor.
    if (draft == shown) return;
    writingDraft = true;
    // With "Hel" shown and "Hello" as the draft, only "lo" is inserted. An empty editor also takes
    // this path, as any text starts with the empty string.
    if (draft.startsWith(shown)) {
        // Streaming: append the new tail so the user's cursor and scroll stay put.
        QTextCursor end(parts.editor->document());
        end.movePosition(QTextCursor::End);
        end.insertText(draft.mid(shown.size()));
    } else {
        // Read before the text is replaced, because setPlainText() puts the cursor back at the
        // start.
        const int position = parts.editor->textCursor().position();
        parts.editor->setPlainText(draft);
        QTextCursor cursor = parts.editor->textCursor();
        // Qt refuses a position past the end, so it is capped at the new length: 40 in a draft of
        // 25 characters becomes 25.
        cursor.setPosition(std::min(position, static_cast<int>(draft.size())));
        parts.editor->setTextCursor(cursor);
    }
    // textChanged is emitted during the writes above, so the flag may fall only after both
    // branches are done.
    writingDraft = false;
}

}  // namespace tone
