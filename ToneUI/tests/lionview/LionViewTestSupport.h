#pragma once
// The lion view drawn offscreen at one pixel per point, read back pixel by pixel in panel
// coordinates (the content's top-left corner is the origin, as for LionMetrics).

#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/LionView.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRegion>

#include <memory>
#include <optional>

namespace tone::testing {

inline void ensureWidgetsApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "ToneUITests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives for the whole test run
    }
}

/// A drawn frame, read in panel coordinates.
struct Drawn {
    QImage image;
    int margin = LionView::shadowMargin;
    /// For the opaque surface: the pixels the window is cut to.
    QRegion outline;
    QColor at(double x, double y) const {
        return image.pixelColor(static_cast<int>(x) + margin, static_cast<int>(y) + margin);
    }
};

/// Settled (no fade, full scale) at a fixed time; `sweepSeconds` is the gauge's wall clock.
inline Drawn draw(const LionState& state, std::optional<int> highlight = std::nullopt,
                  bool reduceMotion = false, double sweepSeconds = 0,
                  LionView::Surface surface = LionView::Surface::translucent) {
    ensureWidgetsApplication();
    LionView view;
    view.setClocks([] { return 50.0; }, [sweepSeconds] { return sweepSeconds; });
    view.setReduceMotion(reduceMotion);
    view.setSurface(surface);
    view.setContent(state, highlight, false);
    const Size size = LionMetrics::size(state);
    view.resize(LionView::windowSize(QSizeF(size.width, size.height), surface));
    view.finishAnimations();
    return {view.renderImage(1.0), view.margin(), view.outline()};
}

/// The lion as drawn where no compositing manager runs.
inline Drawn drawOpaque(const LionState& state) {
    return draw(state, std::nullopt, false, 0, LionView::Surface::opaque);
}

inline bool isAccentBlue(const QColor& c) {
    return c.blue() > 200 && c.red() < 60 && c.green() < 160;
}
inline bool isOrangeish(const QColor& c) {
    return c.red() > 200 && c.red() - c.blue() > 60;
}
/// Hue present: a gradient colour rather than a grey of the track or the glass.
inline bool isColourful(const QColor& c) {
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
}

}  // namespace tone::testing
