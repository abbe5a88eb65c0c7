#pragma once
// The wordless pictogram of the lion gesture: a paragraph with one line selected, the same with
// the lion badge above it, and a short menu with one row picked, with arrows between. Each
// stage is a `step` square; the whole is `step` high. One accessible element with a sentence.

#include <QWidget>

namespace tone {

class GestureDiagram : public QWidget {
public:
    static constexpr int defaultStep = 74;
    static constexpr int spacing = 10;
    static constexpr int arrowWidth = 14;

    explicit GestureDiagram(int step = defaultStep, QWidget* parent = nullptr);

    int step() const { return step_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    /// The three stage squares, left to right, in widget coordinates.
    QRect stageRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawTextLines(QPainter& painter, const QRect& square) const;
    void drawMenu(QPainter& painter, const QRect& square) const;
    void drawArrow(QPainter& painter, int x) const;
    void drawLionBadge(QPainter& painter, const QRect& square) const;

    int step_;
};

}  // namespace tone
