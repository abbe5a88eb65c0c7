/*
 * Draws the onboarding steps as widgets: access, choice of engine, trial rewrite and gesture. Each
 * one builds its layout in the constructor and ends with sync(), which copies the model's present
 * state into the widgets and has to run again after the model changes. User input goes the other
 * way, as calls on the model. The engine and check steps replace part of their content in sync(),
 * while the other two only update fixed widgets. The engine and gesture steps also start work when
 * they are shown.
 */
#include "OnboardingSteps.h"

#include "ToneUI/onboarding/GestureDiagram.h"
#include "settings/FormKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>

namespace tone::onboarding {

QFont titleFont(const QWidget* widget) {
    QFont font = widget->font();
    // Sizes follow the widget's own font: from 10 pt a title gets 13.5 pt, and a callout in
    // calloutFont() 9 pt.
    font.setPointSizeF(font.pointSizeF() * 1.35);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont calloutFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    return font;
}

QLabel* makeLabel(const QString& text, QWidget* parent, bool wrap) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(wrap);
    // Qt would otherwise guess from the text whether it is rich text; a rewrite or an error
    // message that holds tags must appear as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

void makeSecondary(QLabel* label) {
    QPalette palette = label->palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.62f);
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void makeColoured(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void setDirectionFromText(QLabel* label) {
    // The direction comes from the text, not from the interface, and AlignLeading follows it: an
    // Arabic sentence starts at the right while the widgets around it stay as they are. The text
    // must be set before this is called.
    const bool rtl = label->text().isRightToLeft();
    label->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

namespace {

QString qs(std::string_view text) {
    // A string_view need not end in a zero byte, so the length is passed along.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, parent);
    label->setFont(titleFont(parent));
    return label;
}

QLabel* calloutLabel(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, parent);
    label->setFont(calloutFont(parent));
    makeSecondary(label);
    return label;
}

const QColor red(0xd7, 0x2c, 0x2c);

// The detail lines up with the radio button's text.
int radioIndent(const QRadioButton* radio) {
    // The style is asked where the text beside the circle begins, since that distance differs
    // between styles. initFrom() first gives it the radio's own size and state to measure with.
    QStyleOptionButton option;
    option.initFrom(radio);
    return radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).left();
}
const QColor orange(0xd9, 0x73, 0x06);

}  // namespace

// ---- access

AccessStep::AccessStep(std::shared_ptr<OnboardingModel> model, OnboardingAccess access,
                       QWidget* parent)
    : StepWidget(std::move(model), parent), access_(std::move(access)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    icon_ = makeLabel({}, this, false);
    title_ = titleLabel({}, this);
    heading->addWidget(icon_, 0, Qt::AlignTop);
    heading->addWidget(title_, 1);
    layout->addLayout(heading);
    QLabel* explanation = makeLabel(qs(OnboardingCopy::accessExplanation), this);
    makeSecondary(explanation);
    layout->addWidget(explanation);

    requestRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(requestRow_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* turnOnButton = new QPushButton(qs(OnboardingCopy::turnOnAccessibility), requestRow_);
    turnOnButton->setAutoDefault(false);
    connect(turnOnButton, &QPushButton::clicked, this, [this] { turnOn(); });
    row->addWidget(turnOnButton);
    // The button is made only when there is a callback to run, so its handler can call it without
    // a test.
    if (access_.openSettings) {
        auto* settingsButton =
            new QPushButton(qs(OnboardingCopy::openAccessibilitySettings), requestRow_);
        connect(settingsButton, &QPushButton::clicked, this, [this] { access_.openSettings(); });
        row->addWidget(settingsButton);
    }
    row->addWidget(calloutLabel(qs(OnboardingCopy::waitingForAccess), requestRow_), 1);
    layout->addWidget(requestRow_);
    layout->addWidget(calloutLabel(qs(OnboardingCopy::restartNote), this));
    sync();
}

void AccessStep::turnOn() {
    bool agreed = false;
    // A confirm callback replaces the built-in question altogether. In the box, Escape does not
    // count as agreement, because the clicked button is compared with the accepting one.
    if (access_.confirm) {
        agreed = access_.confirm(this);
    } else {
        QMessageBox box(QMessageBox::Question, qs(OnboardingCopy::confirmTitle),
                        qs(OnboardingCopy::confirmText), QMessageBox::NoButton, this);
        QPushButton* yes =
            box.addButton(qs(OnboardingCopy::confirmButton), QMessageBox::AcceptRole);
        box.addButton(qs(OnboardingCopy::cancelButton), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.exec();
        agreed = box.clickedButton() == yes;
    }
    // Access itself arrives through the application's poll.
    if (agreed && access_.turnOn) access_.turnOn();
}

void AccessStep::sync() {
    const bool granted = model_->isAccessGranted();
    // Drawn from the bundled symbols at the heading's size: a glyph would depend on the fonts
    // installed, and the fallback ones draw these small.
    const QFont font = titleFont(this);
    // Twice the height of a capital letter: 11 px capitals give a 22 px icon. The label below gets
    // the height of one title line, which centres the icon on the first line even when the title
    // wraps.
    const int side = qRound(QFontMetricsF(font).capHeight() * 2);
    const QColor colour = title_->palette().color(QPalette::WindowText);
    icon_->setPixmap(
        formkit::icon(granted ? "checkmark.circle" : "lock", colour).pixmap(QSize(side, side)));
    icon_->setFixedSize(side, QFontMetrics(font).height());
    icon_->setAlignment(Qt::AlignCenter);
    title_->setText(QString::fromStdString(OnboardingCopy::accessTitle(granted)));
    requestRow_->setVisible(!granted);
}

// ---- engine

namespace {
// A row takes the step's full width and answers a click anywhere on it.
class RowRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
}  // namespace

void ReturnKeepingLineEdit::keyPressEvent(QKeyEvent* event) {
    // The base class goes first, so returnPressed is emitted as usual. QLineEdit leaves Return
    // unaccepted, and it would travel on to the parents, where a dialog presses its default
    // button; accepting it ends its way here.
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

EngineStep::EngineStep(std::shared_ptr<OnboardingModel> model, QWidget* parent)
    : StepWidget(std::move(model), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(titleLabel(qs(OnboardingCopy::engineQuestion), this));
    note_ = calloutLabel({}, this);
    layout->addWidget(note_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(12);
    layout->addLayout(rows_);

    pathHolder_ = new QWidget(this);
    auto* pathLayout = new QHBoxLayout(pathHolder_);
    pathLayout->setContentsMargins(24, 0, 0, 0);
    pathField_ = new ReturnKeepingLineEdit(pathHolder_);
    pathLayout->addWidget(pathField_);
    // textEdited fires for typing but not for setText(), so sync() can fill the field without
    // writing back to the model.
    connect(pathField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setPathDraft(text.toStdString()); });
    // Return probes the agents again; the task runs to its end whatever the view does.
    connect(pathField_, &QLineEdit::returnPressed, this, [this] { model_->refresh(); });

    keyHolder_ = new QWidget(this);
    auto* keyLayout = new QVBoxLayout(keyHolder_);
    keyLayout->setContentsMargins(24, 0, 0, 0);
    keyLayout->setSpacing(6);
    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    for (CloudVendor vendor : allCloudVendors) {
        auto* button = new QPushButton(qs(displayName(vendor)), keyHolder_);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setAccessibleDescription(qs(OnboardingCopy::providerLabel));
        // A click toggles a checkable button by itself. Clicking the current vendor changes
        // nothing in the model, so no signal comes from there; the explicit sync() checks the
        // button again.
        connect(button, &QPushButton::clicked, this, [this, vendor] {
            model_->setOwnKeyVendor(vendor);
            sync();
        });
        vendorButtons_[static_cast<int>(vendor)] = button;
        picker->addWidget(button);
    }
    picker->addStretch(1);
    keyLayout->addLayout(picker);
    keyField_ = new QLineEdit(keyHolder_);
    keyField_->setEchoMode(QLineEdit::Password);
    connect(keyField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setKeyDraft(text.toStdString()); });
    keyLayout->addWidget(keyField_);
    keyError_ = makeLabel({}, keyHolder_);
    keyError_->setFont(calloutFont(this));
    makeColoured(keyError_, red);
    keyLayout->addWidget(keyError_);
    // Both go under the selected row only; until then they must not show at the top.
    pathHolder_->hide();
    keyHolder_->hide();
    sync();
}

EngineStep::~EngineStep() {
    appearance_.request_stop();
}

void EngineStep::showEvent(QShowEvent* event) {
    StepWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The step has not been entered anew then, so the agents are not probed again.
    if (event->spontaneous()) return;
    // The refresh that belongs to this appearance; it is dropped when the step goes away.
    appearance_.request_stop();
    // A stop_source that was stopped stays stopped; reusing it would hand refresh() a token that
    // ends it at its first check.
    appearance_ = std::stop_source();
    model_->refresh(appearance_.get_token());
}

void EngineStep::hideEvent(QHideEvent* event) {
    StepWidget::hideEvent(event);
    if (!event->spontaneous()) appearance_.request_stop();
}

QString EngineStep::rowsKey() const {
    // Serves as a fingerprint that sync() compares with the last one built. A selected row gives
    // id|detail|*, and one that is neither selected nor selectable gives id|detail||x. Whatever
    // else a row comes to depend on must be added here, or a change in it alone will not be
    // redrawn.
    QString key;
    for (const EngineOption& option : model_->options()) {
        const bool selected = option.choice() && option.choice() == model_->selection();
        key += QString::fromStdString(option.id() + "|" + option.detail()) +
               (selected ? "|*" : "|") + (option.isSelectable() ? "" : "|x") + "\n";
    }
    return key;
}

void EngineStep::rebuildRows() {
    // The two field holders are kept across rebuilds, with their text, and moved under the row
    // that needs them. They are therefore taken out of the layout but not deleted.
    rows_->removeWidget(pathHolder_);
    rows_->removeWidget(keyHolder_);
    for (QWidget* widget : rowWidgets_) {
        rows_->removeWidget(widget);
        // The rebuild can be running inside the clicked signal of a radio button in one of these
        // rows. deleteLater() lets that handler finish, and hide() takes the row off the screen
        // until then.
        widget->hide();
        widget->deleteLater();
    }
    rowWidgets_.clear();
    pathHolder_->hide();
    keyHolder_->hide();
    for (const EngineOption& option : model_->options()) {
        const bool selected = option.choice() && option.choice() == model_->selection();
        auto* row = new QWidget(this);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(2);
        auto* radio = new RowRadioButton(QString::fromStdString(option.title()), row);
        // The model's selection decides which radio is checked. With exclusivity off, a click on
        // the checked one unchecks it, which the handler below puts right.
        radio->setAutoExclusive(false);
        radio->setChecked(selected);
        radio->setEnabled(option.isSelectable());
        // option is captured by value, because the model can replace its list while this row
        // exists. Selecting the chosen row again leaves the key as it was, so without clearing
        // builtKey_ the rebuild would be skipped and the radio left unchecked.
        connect(radio, &QRadioButton::clicked, this, [this, option] {
            model_->select(option);
            builtKey_.clear();  // re-check the radio that was clicked off
            sync();
        });
        rowLayout->addWidget(radio);
        QLabel* detail = makeLabel(QString::fromStdString(option.detail()), row);
        detail->setFont(calloutFont(this));
        makeSecondary(detail);
        detail->setEnabled(option.isSelectable());
        detail->setContentsMargins(radioIndent(radio), 0, 0, 0);
        rowLayout->addWidget(detail);
        rowWidgets_.append(row);
        rows_->addWidget(row);
        row->show();
        if (!selected) continue;
        // A path is asked for only where the agent was not found. Adding the holder now, before
        // the next row, places it directly under the selected one.
        if (option.kind == EngineOption::Kind::localSubscription && option.status &&
            option.status->kind == CLISignInStatus::Kind::notFound) {
            pathField_->setPlaceholderText(
                QString::fromStdString(OnboardingCopy::pathPrompt(option.agent)));
            rows_->addWidget(pathHolder_);
            pathHolder_->show();
        } else if (option.kind == EngineOption::Kind::ownKey) {
            keyField_->setPlaceholderText(
                QString::fromStdString(CloudVendorCopy::apiKeyLabel(option.vendor)));
            rows_->addWidget(keyHolder_);
            keyHolder_->show();
        }
    }
}

void EngineStep::sync() {
    const auto& unsupported = model_->unsupportedByApple();
    note_->setVisible(!unsupported.empty());
    if (!unsupported.empty())
        note_->setText(
            QString::fromStdString(OnboardingCopy::appleCannotHandle(unsupported.front())));
    const QString key = rowsKey();
    // A rebuild hides the field being typed in, which would take the focus away. A keystroke
    // changes a draft and not this key, so the rows stay.
    if (key != builtKey_) {
        builtKey_ = key;
        rebuildRows();
    }
    const QString path = QString::fromStdString(model_->pathDraft());
    // setText() moves the cursor to the end, so it is called only when the texts differ; otherwise
    // an edit in the middle of the path would make the cursor jump.
    if (pathField_->text() != path) pathField_->setText(path);
    const QString typed = QString::fromStdString(model_->keyDraft());
    if (keyField_->text() != typed) keyField_->setText(typed);
    for (CloudVendor vendor : allCloudVendors)
        vendorButtons_[static_cast<int>(vendor)]->setChecked(vendor == model_->ownKeyVendor());
    const auto& error = model_->keyError();
    keyError_->setVisible(error.has_value());
    keyError_->setText(error ? QString::fromStdString(*error) : QString());
    // The key cannot be edited while it is on its way to the keyring.
    keyField_->setEnabled(!model_->isSavingKey());
}

// ---- check

CheckStep::CheckStep(std::shared_ptr<OnboardingModel> model, QWidget* parent)
    : StepWidget(std::move(model), parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    layout_->addWidget(titleLabel(qs(OnboardingCopy::checkTitle), this));
    layout_->addWidget(calloutLabel(qs(OnboardingCopy::youWrote), this));
    QLabel* phrase = makeLabel(QString::fromStdString(model_->checkPhrase()), this);
    setDirectionFromText(phrase);
    layout_->addWidget(phrase);
    sync();
}

void CheckStep::sync() {
    const CheckState& check = model_->check();
    if (builtOnce_ && check == shown_ && block_) {
        // Only "Rewrite it" depends on something besides the state.
        return;
    }
    builtOnce_ = true;
    // Kept as a copy, since check refers to the model's own field, which the next run changes.
    shown_ = check;
    if (block_) {
        layout_->removeWidget(block_);
        block_->hide();
        // Starting a run from a button in this block changes the state while its clicked signal is
        // still being sent, so the old block must not be deleted on the spot.
        block_->deleteLater();
    }
    auto* block = new QWidget(this);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const auto run = [this] { model_->runCheck(); };
    auto button = [block](std::string_view text) {
        auto* b = new QPushButton(qs(text), block);
        b->setAutoDefault(false);
        return b;
    };
    switch (check.kind) {
        case CheckState::Kind::idle:
            if (model_->canStartCheck()) {
                QPushButton* rewrite = button(OnboardingCopy::rewriteIt);
                connect(rewrite, &QPushButton::clicked, this, run);
                layout->addWidget(rewrite, 0, Qt::AlignLeading);
            }
            break;
        case CheckState::Kind::running: {
            auto* spinner = new QProgressBar(block);
            // A minimum and maximum of 0 turn the bar into a busy indicator, as there is no
            // progress figure to show for a rewrite.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(64, 8);
            spinner->setAccessibleName(QStringLiteral("Rewriting"));
            layout->addWidget(spinner);
            break;
        }
        case CheckState::Kind::done: {
            layout->addWidget(calloutLabel(qs(OnboardingCopy::suggests), block));
            QLabel* text = makeLabel(QString::fromStdString(check.text), block);
            setDirectionFromText(text);
            layout->addWidget(text);
            QPushButton* again = button(OnboardingCopy::checkAgain);
            connect(again, &QPushButton::clicked, this, run);
            layout->addWidget(again, 0, Qt::AlignLeading);
            break;
        }
        case CheckState::Kind::failed: {
            // The error is read without a test, so a failed state must not be made without one.
            QLabel* message = makeLabel(QString::fromStdString(check.error->message()), block);
            makeColoured(message, red);
            layout->addWidget(message);
            if (const auto suggestion = check.error->suggestion())
                layout->addWidget(calloutLabel(QString::fromStdString(*suggestion), block));
            auto* row = new QHBoxLayout;
            QPushButton* again = button(OnboardingCopy::checkAgain);
            connect(again, &QPushButton::clicked, this, run);
            QPushButton* back = button(OnboardingCopy::backToChoice);
            // On this step back() also resets the trial, so coming here again after another choice
            // starts from idle.
            connect(back, &QPushButton::clicked, this, [this] { model_->back(); });
            row->addWidget(again);
            row->addWidget(back);
            row->addStretch(1);
            layout->addLayout(row);
            break;
        }
    }
    layout_->addWidget(block);
    block->show();
    block_ = block;
}

// ---- gesture

GestureStep::GestureStep(std::shared_ptr<OnboardingModel> model, QWidget* parent)
    : StepWidget(std::move(model), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(titleLabel(QString::fromStdString(OnboardingCopy::gestureSummary()), this));
    // Room above the diagram for the lion badge, which sticks out above its square.
    layout->addWidget(new GestureDiagram(GestureDiagram::defaultStep, this), 0, Qt::AlignLeading);
    const auto& steps = OnboardingCopy::gestureSteps();
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel* number =
            makeLabel(QString::fromStdString(OnboardingCopy::stepNumber(i)), this, false);
        makeSecondary(number);
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(makeLabel(QString::fromStdString(steps[i]), this), 1);
        layout->addLayout(row);
    }
    layout->addWidget(calloutLabel(qs(OnboardingCopy::appsNote), this));
    stillOnApple_ = calloutLabel({}, this);
    layout->addWidget(stillOnApple_);
    launchAtLogin_ = new QCheckBox(qs(OnboardingCopy::launchAtLoginLabel), this);
    // clicked reports the user's clicks and not setChecked(). The change may fail, so sync() reads
    // the setting back and the box shows that rather than the click.
    connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool on) {
        model_->setLaunchAtLogin(on);
        sync();
    });
    layout->addWidget(launchAtLogin_);
    launchError_ = makeLabel({}, this);
    launchError_->setFont(calloutFont(this));
    makeColoured(launchError_, orange);
    layout->addWidget(launchError_);
    done_ = new QWidget(this);
    auto* doneRow = new QHBoxLayout(done_);
    doneRow->setContentsMargins(0, 0, 0, 0);
    doneRow->addWidget(makeLabel(QStringLiteral("✓"), done_, false));
    doneRow->addWidget(makeLabel(qs(OnboardingCopy::doneTitle), done_), 1);
    layout->addWidget(done_);
    sync();
}

void GestureStep::showEvent(QShowEvent* event) {
    StepWidget::showEvent(event);
    if (event->spontaneous()) return;
    // The one-time offer runs after the step is on screen, unless it went away first.
    QPointer<GestureStep> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // A null pointer means that the step was deleted meanwhile, and a hidden step that the
            // user has moved on. In both cases the model has not used up its offer, which can
            // still be made when the step is next shown.
            if (self && self->isVisible()) self->model_->offerLaunchAtLogin();
        },
        Qt::QueuedConnection);
}

void GestureStep::sync() {
    const auto note = model_->unsupportedLanguageNote();
    stillOnApple_->setVisible(note.has_value());
    if (note) stillOnApple_->setText(QString::fromStdString(OnboardingCopy::stillOnApple(*note)));
    // Setting the box from the current setting must not pass for a user's action, so its signals
    // are held back until this method returns.
    const QSignalBlocker blocker(launchAtLogin_);
    launchAtLogin_->setChecked(model_->isLaunchAtLoginEnabled());
    const auto& error = model_->launchError();
    launchError_->setVisible(error.has_value());
    launchError_->setText(error ? QString::fromStdString(*error) : QString());
    done_->setVisible(model_->sawRewrite());
}

}  // namespace tone::onboarding
