#pragma once
// The small drawn pieces of the studio: its symbols, the gauge bar, the spinner and the frame
// of the draft editor.

#include "ToneUI/lion/RiskGauge.h"

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace tone::studio {

/// The bundled symbol `name` in `color`, `size` logical pixels square (sharp at the screen's
/// pixel ratio). Unknown names give an empty pixmap.
QPixmap symbol(const QString& name, const QColor& color, int size, double pixelRatio = 2.0);

/// Headline, caption and callout text styles.
QFont headline();

/// The 148 × 9 bar of the tone meter: the track, and for a known reading the gradient up to
/// the bar's fraction under a shadow in the tint's colour. The fill eases to a new fraction.
class GaugeBar : public QWidget {
public:
    static constexpr int barWidth = 148;
    static constexpr int barHeight = 9;
    static constexpr int animationMs = 250;

    explicit GaugeBar(QWidget* parent = nullptr);
    void setState(const RiskState& state);
    double shownFraction() const { return shown_; }
    QSize sizeHint() const override { return {barWidth, barHeight + 2}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    RiskState state_ = RiskState::measuring();
    double shown_ = 0;
    QVariantAnimation* animation_;
};

/// The small indeterminate progress indicator.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QVariantAnimation* turn_;
    double angle_ = 0;
};

/// The rounded fill behind the draft editor and its focus border while `focused`.
class DraftFrame : public QFrame {
public:
    explicit DraftFrame(QWidget* parent = nullptr) : QFrame(parent) {}
    /// Stops watching before the frame is gone: the editor inside it still loses the focus
    /// while QWidget's destructor runs.
    ~DraftFrame() override;
    /// Draws the focus border while `editor` has the keyboard focus.
    void watchFocusOf(QWidget* editor);
    void setFocused(bool focused);
    bool isFocusedLook() const { return focused_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool focused_ = false;
    QPointer<QWidget> editor_;
};

}  // namespace tone::studio
