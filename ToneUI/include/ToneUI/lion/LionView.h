#pragma once
// The lion panel's content widget: draws one LionState with LionPainter inside a transparent
// margin that holds the shadow. It only draws; the panel controller feeds it the state, the
// hovered row and the dismissal, and takes every mouse event itself.
//
// Without a compositing manager the X server shows transparent pixels as black: the opaque
// surface then draws the lion with no margin, no shadow and no translucency, and names its
// outline, to which the host window is cut.
//
// Animations are computed from an injected clock when a frame is painted. A frame timer runs
// only while something moves (a sweeping gauge, the working ring, a fade, a scale or the
// gauge's fill) and the widget is shown: at rest no timer runs.

#include "ToneUI/lion/LionState.h"

#include <QPainterPath>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tone {

class LionView : public QWidget {
    Q_OBJECT
public:
    /// Transparent space around the content for the shadow (blur 10, 3 down).
    static constexpr int shadowMargin = 14;

    /// Translucent glass with its shadow, for a screen a compositing manager blends; or
    /// opaque, without the margin, inside a window cut to the lion's outline.
    enum class Surface { translucent, opaque };
    /// The interval of the frame timer while something moves.
    static constexpr int frameIntervalMs = 16;
    /// The gauge's fill eases out over this time when a verdict arrives or changes.
    static constexpr double gaugeFillDuration = 0.25;

    /// Monotonic seconds (animations) and wall-clock seconds since 2001 (the gauge's sweep).
    using Clock = std::function<double()>;

    explicit LionView(QWidget* parent = nullptr);

    void setClocks(Clock steady, Clock wall);
    /// Read from ReduceMotion::isOn() when the view is made; the controller refreshes it.
    void setReduceMotion(bool on);
    bool reduceMotion() const { return reduceMotion_; }

    /// The controller's new view value: what to draw, the hovered row, and whether this is
    /// the dismissal (the last value drawn before the panel goes).
    void setContent(const LionState& state, std::optional<int> highlightedRowIndex,
                    bool isDismissing);

    const LionState& state() const { return state_; }
    std::optional<int> highlightedRowIndex() const { return highlightedRowIndex_; }
    bool isDismissing() const { return isDismissing_; }
    bool hasAppeared() const { return hasAppeared_; }

    void setSurface(Surface surface);
    Surface surface() const { return surface_; }

    /// The space around the content on every side: the shadow margin, none when opaque.
    static int margin(Surface surface);
    int margin() const { return margin(surface_); }
    /// The widget size for a content size: the content plus the margin on every side.
    static QSize windowSize(QSizeF contentSize, Surface surface = Surface::translucent);
    /// A point in the widget in panel (content) coordinates.
    QPointF panelPoint(QPointF widgetPoint) const;
    /// The pixels of the opaque surface that show the lion (its shape at the widget's size);
    /// empty for the translucent surface and for `hidden`.
    QRegion outline() const;

    /// Whether anything still moves, and whether the frame timer runs now.
    bool isAnimating() const;
    bool isFrameTimerRunning() const { return frameTimer_.isActive(); }
    /// Jumps every running fade, scale and fill to its end (for pictures and tests).
    void finishAnimations();

    /// Draws the whole frame at the widget's size onto `painter`.
    void paint(QPainter& painter);
    /// The frame as an image at `ratio` pixels per point, on a transparent background.
    QImage renderImage(double ratio = 1.0);

    /// The scale about the bottom edge drawn now, and the content's opacity in a fade.
    double currentScale() const;

Q_SIGNALS:
    /// The outline changed: a new surface, size, or shape (badge or pane).
    void outlineChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Ramp {
        double from = 1;
        double to = 1;
        double start = 0;
        double duration = 0;
        bool eased = true;  // the standard curve, else an ease-out
        double value(double now) const;
        bool isRunning(double now) const { return duration > 0 && now < start + duration; }
    };

    double now() const;
    void startScale(double from, double to, double duration);
    void updateFrameTimer();
    void paintState(QPainter& painter, const LionState& state, double opacity, double now);
    void paintLive(QPainter& painter, const QSizeF& content, double t);
    const QImage& stillLayer(const QSizeF& content, double ratio);

    LionState state_;
    std::optional<LionState> previousState_;  // fading out
    std::optional<int> highlightedRowIndex_;
    bool isDismissing_ = false;
    bool reduceMotion_ = false;
    bool hasAppeared_ = false;
    Surface surface_ = Surface::translucent;
    Ramp fade_;
    Ramp scale_;
    Ramp gauge_;
    double ringStart_ = 0;
    Clock steady_;
    Clock wall_;
    QTimer frameTimer_;
    // Everything but the gauge bar, drawn once per state, row highlight, size and density:
    // a sweeping frame redraws only the bar over it.
    struct StillLayer {
        LionState state;
        std::optional<int> highlight;
        QSize size;
        double ratio = 0;
        bool reduceMotion = false;
        Surface surface = Surface::translucent;
        QImage image;
    };
    std::optional<StillLayer> still_;
    // The outline of the last shape asked for: every frame of a moving lion clips to it.
    mutable QPainterPath outlineShape_;
    mutable QRegion outline_;
};

}  // namespace tone
