#pragma once
// Shows and hides one element of a settings pane with the window's animation (an ease-out,
// shorter under Reduce Motion): the element fades, and a line in a column also grows from or
// shrinks to no height, so the rows below it slide. While its pane is not on screen a change
// applies at once.

#include "ToneUI/lion/BubbleMotion.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

class QWidget;

namespace tone::formkit {

class Reveal : public QObject {
public:
    enum class Motion { fade, fadeAndSlide };
    using AnimationSource = std::function<PanelMotion::Animation()>;

    /// Owned by `target`, which it hides; `animation` is asked when each change starts.
    Reveal(QWidget* target, Motion motion, AnimationSource animation);

    /// Shows or hides the element; asking again for the state it is heading to changes nothing.
    void setShown(bool shown);
    bool isShown() const { return shown_; }
    QWidget* target() const { return target_; }
    /// The running change, else none; tests jump it to its end instead of waiting.
    QVariantAnimation* running() const { return running_; }

private:
    void apply(double progress);
    double naturalHeight() const;

    QWidget* target_;
    Motion motion_;
    AnimationSource animation_;
    QPointer<QVariantAnimation> running_;
    bool shown_ = false;
    double progress_ = 0;  // 0 hidden, 1 fully shown
};

}  // namespace tone::formkit
