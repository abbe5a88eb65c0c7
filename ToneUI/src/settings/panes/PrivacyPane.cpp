/*
 * Builds the privacy pane and supplies the animation and check mark helpers that other panes use
 * as well. The history limit has two editors: the text field passes a draft to the model and
 * commits it on Return, while the stepper writes straight to the store. refresh() brings both back
 * in line with the current state, taking care not to disturb typing or to trigger a write of its
 * own.
 */
#include "Panes.h"

#include "ToneUI/settings/SettingsCopy.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace tone {

using formkit::NoteStyle;
using formkit::qs;

namespace {

/// The stepper beside the limit field: its arrows alone. The field shows the number, so the
/// spin box's own editor is hidden and the box is only as wide as its arrows; the arrow keys
/// still step it.
class ArrowStepper final : public QSpinBox {
public:
    ArrowStepper() {
        // With the editor hidden, the box itself must accept focus, or the arrow keys would have
        // nowhere to go.
        lineEdit()->hide();
        setFocusProxy(nullptr);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Asks the style to lay out a box 100 pixels wide, then keeps the arrow column and the frame.
    // If the up arrow starts at 80 and the editor at 2, the width is 100 - 80 + 2 = 22.
    QSize sizeHint() const override {
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        option.rect = QRect(0, 0, 100, QSpinBox::sizeHint().height());
        const QRect up =
            style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, this);
        const QRect field =
            style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, this);
        return {option.rect.width() - up.left() + field.left(), option.rect.height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Up and Down move by one step, Page Up and Page Down by ten. Ignored keys travel on to the
    // parent widget.
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                QSpinBox::keyPressEvent(event);
                return;
            default:
                event->ignore();  // nothing is typed into the hidden editor
        }
    }
};

}  // namespace

formkit::Reveal* animate(QWidget* target, const SettingsModel& model,
                         formkit::Reveal::Motion motion) {
    // The transition is asked for through the model at each call instead of being stored, so a
    // later change takes effect. The model must outlive the returned object.
    return new formkit::Reveal(target, motion, [&model] { return model.transition(); });
}

// The label has no parent yet; callers place it through target(). A picture has no text of its
// own, hence the accessible name.
formkit::Reveal* makeBadge(const QString& accessibleName, const SettingsModel& model) {
    auto* badge = new QLabel;
    badge->setPixmap(
        formkit::icon("checkmark.circle.fill", QColor(0x28, 0xA7, 0x45)).pixmap(16, 16));
    badge->setAccessibleName(accessibleName);
    return animate(badge, model, formkit::Reveal::Motion::fade);
}

PrivacyPane::PrivacyPane(SettingsModel& model, QWidget* parent) : FormPage(parent), model_(model) {
    SettingsStore& store = model_.settings();
    QVBoxLayout* meter = addSection();
    meterLabel_ = new QLabel(qs(DetectionCopy::title));
    meter_ = new QComboBox;
    meter_->addItem("Word lists on this computer");
    // The second item's text depends on the primary source, so refresh() fills it in. The order
    // matters: index 0 means local and 1 means cloud, both here and in refresh().
    meter_->addItem({});
    connect(meter_, &QComboBox::activated, this, [&store](int index) {
        store.setToneDetection(index == 0 ? ToneDetectionMode::local : ToneDetectionMode::cloud);
    });
    meter->addLayout(formkit::row({meterLabel_, meter_}));
    meterNote_ = formkit::note({});
    meter->addWidget(meterNote_);

    QVBoxLayout* history = addSection();
    historyOn_ = new QCheckBox("Keep a history of transformations");
    connect(historyOn_, &QCheckBox::clicked, this,
            [&store](bool on) { store.setHistoryEnabled(on); });
    history->addWidget(historyOn_);
    limit_ = new QLineEdit;
    limit_->setFixedWidth(56);
    limit_->setAlignment(Qt::AlignRight);
    // Typing 250 passes on the drafts 2, 25 and 250; the commit comes with Return.
    connect(limit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setHistoryLimitDraft(text.toStdString()); });
    connect(limit_, &QLineEdit::returnPressed, this, [this] { model_.commitHistoryLimit(); });
    stepper_ = new ArrowStepper;
    stepper_->setRange(SettingsStore::historyLimitMinimum, SettingsStore::historyLimitMaximum);
    stepper_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    stepper_->setAccessibleName("Keep the last");
    // Measured after the button symbols are set, because they are part of the style option the
    // hint is computed from.
    stepper_->setFixedWidth(stepper_->sizeHint().width());
    // valueChanged also fires for changes made in code, so a value the store already holds is not
    // written again.
    connect(stepper_, &QSpinBox::valueChanged, this, [this, &store](int value) {
        if (value != store.historyLimit()) store.setHistoryLimit(value);
    });
    history->addLayout(formkit::row({new QLabel("Keep the last"), limit_, stepper_}));
    history->addWidget(formkit::note(
        "History is stored unencrypted in your data folder, protected only by disk encryption if "
        "you have it on. It contains the text you rewrote."));
    auto* clear = new QPushButton("Clear history now");
    connect(clear, &QPushButton::clicked, this, [this] { model_.clearHistory(); });
    badge_ = makeBadge("History cleared", model_);
    history->addLayout(formkit::row({clear, badge_->target()}));
    historyError_ = formkit::note({}, NoteStyle::failure);
    history->addWidget(historyError_);
    historyErrorReveal_ = animate(historyError_, model_);
    finish();

    connect(&model_.historyCleared(), &ConfirmationBadge::visibleChanged, badge_,
            &formkit::Reveal::setShown);
    for (auto signal :
         {&SettingsStore::showsAdvancedSettingsChanged, &SettingsStore::primarySourceChanged,
          &SettingsStore::toneDetectionChanged, &SettingsStore::historyEnabledChanged,
          &SettingsStore::storedHistoryLimitChanged})
        connect(&store, signal, this, &PrivacyPane::refresh);
    connect(&model_, &SettingsModel::stateChanged, this, &PrivacyPane::refresh);
    refresh();
}

void PrivacyPane::refresh() {
    const SettingsStore& store = model_.settings();
    const bool advanced = store.showsAdvancedSettings();
    // Only the choice is reserved for advanced settings; the note below it stays visible and
    // describes the mode in force.
    meterLabel_->setVisible(advanced);
    meter_->setVisible(advanced);
    meter_->setItemText(1, qs(ModelSourceCopy::askLine(store.primarySource())));
    meter_->setCurrentIndex(store.toneDetection() == ToneDetectionMode::local ? 0 : 1);
    formkit::setNote(meterNote_,
                     qs(DetectionCopy::privacyNote(store.primarySource(), store.toneDetection())),
                     NoteStyle::secondary);
    historyOn_->setChecked(store.historyEnabled());
    // setText() moves the cursor to the end. Comparing first leaves the field alone while the user
    // edits in the middle of the number.
    if (limit_->text().toStdString() != model_.historyLimitDraft())
        limit_->setText(qs(model_.historyLimitDraft()));
    {
        // setValue() clamps to the range. Unblocked, a stored limit outside it would be clamped
        // and then written back by the handler above.
        const QSignalBlocker block(stepper_);
        stepper_->setValue(store.historyLimit());
    }
    badge_->setShown(model_.historyCleared().isVisible());
    historyErrorReveal_->setShown(model_.historyError().has_value());
    if (model_.historyError())
        formkit::setNote(historyError_, qs(*model_.historyError()), NoteStyle::failure);
}

}  // namespace tone
