#pragma once
// The lion's top-level window: frameless, always on top, a tool window that never takes focus
// and is shown without activation, so the other application keeps its focus and selection.
// It holds the lion view and passes mouse events, in panel coordinates, to its handlers; the
// first click acts although the window was never activated.

#include "ToneUI/lion/LionView.h"

#include <QWidget>

#include <functional>

namespace tone {

class LionHostWindow : public QWidget {
    Q_OBJECT
public:
    std::function<void(double y)> onMove;
    std::function<void()> onExit;
    /// The point; where it is on the screen; when the press happened (the window system's
    /// event time, in seconds).
    std::function<void(QPointF point, QPointF global, double seconds)> onClick;
    std::function<void()> onFirstFrame;

    LionHostWindow();
    LionView* view() const { return view_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyOutline();

    LionView* view_;
    bool hasDrawnFirstFrame_ = false;
};

}  // namespace tone
