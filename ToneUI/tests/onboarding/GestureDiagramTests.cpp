// The gesture pictogram's lion badge carries the lion's own mark: every pixel of the badge
// clearly inside the mark's silhouette is drawn in the text colour, every one clearly outside
// it shows the capsule.

#include "ToneUI/lion/LionShapes.h"
#include "ToneUI/onboarding/GestureDiagram.h"
#include "ToneUITesting/SettingsFakes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tone {
namespace {

TEST(GestureDiagramTest, TheBadgeShowsTheLionMark) {
    settingstest::app();
    GestureDiagram diagram;
    diagram.resize(diagram.sizeHint());
    QImage image(diagram.size(), QImage::Format_ARGB32);
    image.fill(diagram.palette().color(QPalette::Window));
    diagram.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());

    // The mark is 11 points square, centred on the capsule over the middle stage.
    const QRect stage = diagram.stageRect(1);
    const QPointF centre(stage.center().x(), stage.top() - 9 + 8.5);
    const QRectF mark(centre.x() - 5.5, centre.y() - 5.5, 11, 11);
    const QPainterPath silhouette = LionSilhouette::path(mark);
    const QColor ink = diagram.palette().color(QPalette::WindowText);
    int inside = 0;
    int outside = 0;
    for (int y = static_cast<int>(mark.top()) - 1; y <= mark.bottom() + 1; ++y) {
        for (int x = static_cast<int>(mark.left()) - 1; x <= mark.right() + 1; ++x) {
            const QPointF p(x + 0.5, y + 0.5);
            int hits = 0;
            // The centre and the four corners of the pixel.
            for (QPointF d : {QPointF(0, 0), QPointF(-0.5, -0.5), QPointF(0.5, -0.5),
                              QPointF(-0.5, 0.5), QPointF(0.5, 0.5)})
                hits += silhouette.contains(p + d);
            if (hits != 0 && hits != 5) continue;  // on an edge: antialiased
            const QColor pixel = image.pixelColor(x, y);
            const int distance = std::abs(pixel.red() - ink.red()) +
                                 std::abs(pixel.green() - ink.green()) +
                                 std::abs(pixel.blue() - ink.blue());
            if (hits == 5) {
                ++inside;
                EXPECT_LT(distance, 120) << x << "," << y;
            } else {
                ++outside;
                EXPECT_GT(distance, 450) << x << "," << y;
            }
        }
    }
    EXPECT_GT(inside, 10);
    EXPECT_GT(outside, 10);
}

}  // namespace
}  // namespace tone
