/*
 * Builds the studio panel as one column of sections and keeps it in step with the model. The
 * constructor of Private creates the widgets first, then the shortcuts that hold pointers to the
 * buttons, then the signal connections, and last runs the show functions once so that the panel
 * starts from the model's current state. After that, a click calls the model or a callback in the
 * actions, the model emits a signal, and a show function reads the model again and redraws its
 * piece.
 */
#include "StudioViewPrivate.h"
#include "ToneUI/lion/LionStyle.h"
#include "ToneUI/studio/StudioCopy.h"
#include "ToneUI/studio/StudioPresentation.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace tone {

namespace {

// Decodes UTF-8 by explicit length, so the view need not end in a null character.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Only the text colour of the palette changes; the label keeps the rest of the palette it got from
// its parent.
QLabel* secondaryLabel(std::string_view text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(qs(text), parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, LionStyle::secondary());
    label->setPalette(palette);
    return label;
}

// The margins go on the widget itself, outside its layout, so they add to the margins the layout
// already has. The same widget comes back so that a builder can end with this call.
QWidget* padded(QWidget* content, int horizontal, int vertical) {
    content->setContentsMargins(horizontal, vertical, horizontal, vertical);
    return content;
}

}  // namespace

QWidget* makeDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // A plain widget does not paint its Window colour unless it fills its own background; without
    // this the line would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, LionStyle::separator());
    line->setPalette(palette);
    return line;
}

// The style sheet carries the colours, and the property only records the state for code that asks.
// The selector names QPushButton, so other kinds of button would get the property but not the
// look. A chosen button has accent face, white text and a border in the face's colour; the others
// have a white face, primary text and a separator border.
void setTinted(QAbstractButton* button, bool tinted) {
    button->setProperty("tinted", tinted);
    // Compact bordered buttons, so that the three choice rows share the panel's width.
    const QString face = tinted ? LionStyle::accent().name() : QStringLiteral("white");
    const QString text = tinted ? QStringLiteral("white") : LionStyle::primary().name();
    const QString border = tinted ? face : LionStyle::separator().name();
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; "
                                         "border: 1px solid %3; border-radius: 5px; "
                                         "padding: 2px 7px; }")
                              .arg(face, text, border));
}

StudioView::StudioView(std::shared_ptr<StudioModel> model, StudioViewLists lists, bool canReplace,
                       StudioViewActions actions, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    // Private reads model_ and parts_ from the view, so both must be ready here. d_ is still null
    // until the constructor of Private returns, so nothing called from there may go through d_, as
    // languageSearch() does.
    d_ = std::make_unique<Private>(this, std::move(lists), canReplace, std::move(actions));
}

StudioView::~StudioView() {
    // The pointer clears itself if the list is already gone. Deleting later leaves the work to the
    // event loop, so the list may still be inside one of its own event handlers now.
    if (d_->search) d_->search->deleteLater();
}

LanguageSearchList* StudioView::languageSearch() const {
    // Null as long as no list exists, and again once it has been destroyed, so callers must check
    // it.
    return d_->search.data();
}

// The model and the parts are held by reference: the view's shared pointer keeps the model alive,
// and the builders fill the view's own parts. The lists and callbacks are moved in and belong to
// this object.
StudioView::Private::Private(StudioView* view, StudioViewLists lists, bool canReplace,
                             StudioViewActions actions)
    : view(view),
      model(*view->model_),
      lists(std::move(lists)),
      canReplace(canReplace),
      actions(std::move(actions)),
      parts(view->parts_) {
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(makeDivider(view));
    column->addWidget(buildChoiceRow());
    column->addWidget(makeDivider(view));
    column->addWidget(buildStrip());
    // Kept in a field because it must hide together with the strip; otherwise two dividers would
    // meet.
    stripDivider = makeDivider(view);
    column->addWidget(stripDivider);
    // The only section with a stretch factor, so it takes the spare height when the panel grows.
    column->addWidget(buildResult(), 1);
    column->addWidget(makeDivider(view));
    column->addWidget(buildActionBar());
    installShortcuts();

    StudioModel* m = &model;
    // The view is the context object of these connections, so they end with it even if another
    // owner keeps the model alive longer.
    QObject::connect(m, &StudioModel::riskChanged, view, [this] { showRisk(); });
    QObject::connect(m, &StudioModel::roleChanged, view, [this] { showRoles(); });
    QObject::connect(m, &StudioModel::toneChanged, view, [this] { showTone(); });
    QObject::connect(m, &StudioModel::targetLanguageChanged, view, [this] { showLanguages(); });
    QObject::connect(m, &StudioModel::contextDroppedChanged, view, [this] { showStrip(); });
    // A new result affects both the heading and which buttons can be used, since the button states
    // are computed from the result.
    QObject::connect(m, &StudioModel::resultChanged, view, [this] {
        showHeading();
        showActions();
    });
    QObject::connect(m, &StudioModel::attemptsChanged, view, [this] { showHeading(); });
    QObject::connect(m, &StudioModel::draftDirtyChanged, view, [this] { showHeading(); });
    QObject::connect(m, &StudioModel::draftChanged, view, [this] { showDraft(); });
    showRisk();
    showRoles();
    showTone();
    showLanguages();
    showStrip();
    showHeading();
    showDraft();
    showActions();
}

QWidget* StudioView::Private::buildHeader() {
    auto* header = new QWidget(view);
    auto* row = new QHBoxLayout(header);
    row->setSpacing(8);
    auto* lion = new QLabel(qs(StudioCopy::lion), header);
    lion->setFont(LionStyle::system(16));
    row->addWidget(lion);
    row->addWidget(secondaryLabel(StudioCopy::productName, studio::headline(), header));
    // The fixed spacing is the smallest gap between name and gauge; the stretch after it takes the
    // rest and pushes the gauge to the right edge.
    row->addSpacing(12);
    row->addStretch(1);

    // One box holds the verdict and the bar, so the tooltip set in showRisk() covers both.
    gaugeBox = new QWidget(header);
    auto* stack = new QVBoxLayout(gaugeBox);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    auto* labels = new QHBoxLayout;
    labels->setSpacing(5);
    labels->addStretch(1);
    labels->addWidget(secondaryLabel(StudioCopy::riskLabel, LionStyle::caption(), gaugeBox));
    parts.verdict = new QLabel(gaugeBox);
    QFont verdictFont = LionStyle::callout();
    verdictFont.setWeight(QFont::DemiBold);
    parts.verdict->setFont(verdictFont);
    labels->addWidget(parts.verdict);
    stack->addLayout(labels);
    gaugeBar = new studio::GaugeBar(gaugeBox);
    stack->addWidget(gaugeBar, 0, Qt::AlignRight);
    parts.gauge = gaugeBox;
    row->addWidget(gaugeBox);
    return padded(header, 14, 10);
}

// Takes label, tint and approximation from one reading, so they agree with each other. An unknown
// reading gets the secondary colour instead of a tint.
void StudioView::Private::showRisk() {
    const auto reading = RiskGauge::reading(model.risk());
    QString text = QString::fromStdString(reading.label);
    if (reading.isApproximate) text.prepend(QStringLiteral("\u2248 "));
    parts.verdict->setText(text);
    QPalette palette = parts.verdict->palette();
    palette.setColor(QPalette::WindowText,
                     reading.isKnown ? RiskGauge::color(reading.tint) : LionStyle::secondary());
    parts.verdict->setPalette(palette);
    gaugeBar->setState(model.risk());
    // An exact reading sets an empty tooltip, which removes the one left by an earlier approximate
    // reading.
    gaugeBox->setToolTip(reading.isApproximate ? qs(StudioCopy::approximateHelp) : QString());
}

QWidget* StudioView::Private::buildStrip() {
    auto* strip = new QWidget(view);
    auto* stack = new QVBoxLayout(strip);
    stack->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* icon = new QLabel(strip);
    // showStrip() finds the icon by this name, as it has no field of its own; both places must use
    // the same string.
    icon->setObjectName(QStringLiteral("stripIcon"));
    heading->addWidget(icon);
    parts.stripTitle = secondaryLabel("", LionStyle::caption(), strip);
    heading->addWidget(parts.stripTitle);
    heading->addStretch(1);
    parts.dropContext = new QToolButton(strip);
    parts.dropContext->setAutoRaise(true);
    parts.dropContext->setIcon(studio::symbol("xmark.circle.fill", LionStyle::secondary(), 14));
    parts.dropContext->setToolTip(qs(StudioCopy::dropConversation));
    parts.dropContext->setAccessibleName(qs(StudioCopy::dropConversation));
    QObject::connect(parts.dropContext, &QToolButton::clicked, view,
                     [this] { model.dropContext(); });
    heading->addWidget(parts.dropContext);
    stack->addLayout(heading);

    auto* scroll = new QScrollArea(strip);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With no horizontal scrolling, long lines must wrap to the width. Text taller than the
    // maximum height scrolls vertically.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(72);
    scroll->viewport()->setAutoFillBackground(false);
    parts.stripText = new QLabel(scroll);
    parts.stripText->setFont(LionStyle::callout());
    parts.stripText->setWordWrap(true);
    // The text comes from the model, and as plain text any markup in it is shown literally instead
    // of being rendered.
    parts.stripText->setTextFormat(Qt::PlainText);
    parts.stripText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    parts.stripText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    parts.stripText->setAutoFillBackground(false);
    scroll->setWidget(parts.stripText);
    stack->addWidget(scroll);
    parts.strip = strip;
    return padded(strip, 14, 8);
}

// Without a strip, the section and its divider are hidden and the old contents stay in place
// unseen. With one, the conversationInUse flag picks icon, title, text colour and whether the drop
// button shows. Dropping the conversation comes back here through contextDroppedChanged.
void StudioView::Private::showStrip() {
    const auto strip = StudioPresentation::strip(model);
    parts.strip->setVisible(strip.has_value());
    stripDivider->setVisible(strip.has_value());
    if (!strip) return;
    const bool inUse = strip->conversationInUse;
    auto* icon = parts.strip->findChild<QLabel*>(QStringLiteral("stripIcon"));
    icon->setPixmap(studio::symbol(inUse ? "arrowshape.turn.up.left" : "text.bubble",
                                   LionStyle::secondary(), 13));
    parts.stripTitle->setText(qs(inUse ? StudioCopy::replyingTo : StudioCopy::noConversation));
    parts.dropContext->setVisible(inUse);
    parts.stripText->setText(QString::fromStdString(strip->text));
    QPalette palette = parts.stripText->palette();
    palette.setColor(QPalette::WindowText, inUse ? LionStyle::primary() : LionStyle::secondary());
    parts.stripText->setPalette(palette);
    // The area is as tall as the text, up to 72 points.
    parts.stripText->adjustSize();
}

QWidget* StudioView::Private::buildActionBar() {
    auto* bar = new QWidget(view);
    auto* row = new QHBoxLayout(bar);
    row->setSpacing(8);
    row->addStretch(1);

    parts.copy = new QPushButton(qs(StudioCopy::copy), bar);
    QObject::connect(parts.copy, &QPushButton::clicked, view, [this] { copy(); });
    row->addWidget(parts.copy);

    parts.copiedMark = new QLabel(bar);
    parts.copiedMark->setPixmap(
        studio::symbol("checkmark.circle.fill", QColor(0x34, 0xc7, 0x59), 16));
    parts.copiedMark->setAccessibleName(qs(StudioCopy::copied));
    parts.copiedMark->hide();
    row->addWidget(parts.copiedMark);

    parts.collapse = new QPushButton(qs(StudioCopy::collapse), bar);
    parts.collapse->setIcon(
        studio::symbol("arrow.down.right.and.arrow.up.left", LionStyle::primary(), 14));
    parts.collapse->setToolTip(qs(StudioCopy::collapseHelp));
    QObject::connect(parts.collapse, &QPushButton::clicked, view, [this] {
        if (actions.onCollapse) actions.onCollapse();
    });
    row->addWidget(parts.collapse);

    parts.refresh = new QPushButton(qs(StudioCopy::refresh), bar);
    parts.refresh->setIcon(studio::symbol("arrow.clockwise", LionStyle::primary(), 14));
    QObject::connect(parts.refresh, &QPushButton::clicked, view,
                     [this] { detach(model.regenerate()); });
    row->addWidget(parts.refresh);

    parts.replace = new QPushButton(qs(StudioCopy::replace), bar);
    // Each placeholder occurs twice and arg() fills both places. The disabled colour is written
    // with its alpha, which name() alone would drop.
    parts.replace->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; "
                       "padding: 4px 12px; border: 1px solid %1; }"
                       "QPushButton:disabled { background: %2; border-color: %2; }")
            .arg(LionStyle::accent().name(), LionStyle::tertiary().name(QColor::HexArgb)));
    QObject::connect(parts.replace, &QPushButton::clicked, view, [this] {
        if (actions.onReplace) actions.onReplace();
    });
    row->addWidget(parts.replace);
    return padded(bar, 14, 10);
}

// The mark appears on the first copy only, but the callback runs on every call. The flag is set
// before the animation is built, so a second click during the fade does not start another one.
void StudioView::Private::copy() {
    if (!view->copied_) {
        view->copied_ = true;
        // Fades in once and stays for the rest of this studio.
        auto* effect = new QGraphicsOpacityEffect(parts.copiedMark);
        // The label takes ownership of the effect, which stays at full opacity after the animation
        // deletes itself.
        parts.copiedMark->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", parts.copiedMark);
        fade->setDuration(180);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        parts.copiedMark->show();
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (actions.onCopy) actions.onCopy();
}

// Asks for all button states at once, from the current result and the canReplace value fixed at
// construction. The tooltip of the replace button changes along with its state.
void StudioView::Private::showActions() {
    const auto states = StudioPresentation::actions(model.result(), canReplace);
    parts.copy->setEnabled(states.copy);
    parts.collapse->setEnabled(states.collapse);
    parts.refresh->setEnabled(states.refresh);
    parts.replace->setEnabled(states.replace);
    parts.replace->setToolTip(QString::fromStdString(states.replaceHelp));
}

void StudioView::Private::installShortcuts() {
    const auto add = [this](QKeySequence keys, std::function<void()> run) {
        auto* shortcut = new QShortcut(keys, view);
        // The keys work while the view's window is active, whichever child has the focus, for
        // example the draft editor.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, view, std::move(run));
    };
    add(QKeySequence(Qt::Key_Escape), [this] {
        if (actions.onClose) actions.onClose();
    });
    // Shortcuts go through the button, so they follow its enabled state at the time of the key
    // press and run the same handler as a click. The pointer is copied, so the button must exist
    // when this is called.
    const auto clickIfEnabled = [](QPushButton* button) {
        return [button] {
            if (button->isEnabled()) button->click();
        };
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_C), clickIfEnabled(parts.copy));
    add(QKeySequence(Qt::CTRL | Qt::Key_R), clickIfEnabled(parts.refresh));
    add(QKeySequence(Qt::CTRL | Qt::Key_Return), clickIfEnabled(parts.replace));
    // Return on the main keyboard and Enter on the keypad are different key codes, so each needs
    // its own shortcut.
    add(QKeySequence(Qt::CTRL | Qt::Key_Enter), clickIfEnabled(parts.replace));
}

// The task is a parameter of the inner coroutine, not a capture: parameters are moved into the
// coroutine's frame and live until it ends, while the lambda object is gone after this statement.
// QCoro tasks start at once, and dropping the returned task does not cancel the work.
void StudioView::Private::detach(QCoro::Task<> task) {
    // Not tied to the view: the task runs to its end even when the studio closes.
    [](QCoro::Task<> running) -> QCoro::Task<> { co_await std::move(running); }(std::move(task));
}

}  // namespace tone
