// Writes a PNG of every lion state and gauge reading, drawn by the real lion view, into the
// folder given as the only argument. Run offscreen by scripts/render-lion-images.sh.

#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/LionView.h"
#include "ToneUI/lion/RiskGauge.h"

#include "../tests/lionview/LionSamples.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <optional>

using namespace tone;

namespace {

// write() gives one state to a new view, holds its clocks still, skips to the end of its
// animations and saves the result, so pictures do not depend on when the tool runs. main() goes
// through the states one by one and carries on after a failed picture, then reports the failure in
// its exit code. The ratio is the number of image pixels per point in both directions, for sharp
// pictures on dense screens.
constexpr double ratio = 2.0;
// A wall-clock time half-way through a sweep pass, so the measuring picture shows the highlight.
constexpr double sweepMidPass = RiskSweep::period * 1000 + RiskSweep::period * 0.5;

bool write(const QDir& folder, const QString& name, const LionState& state,
           std::optional<int> highlight = std::nullopt, bool reduceMotion = false,
           LionView::Surface surface = LionView::Surface::translucent) {
    // A new view per picture, so no highlight, surface or running animation is carried over from
    // the one before.
    LionView view;
    // Both clocks return constants. With running clocks the sweep would stand somewhere else in
    // each run.
    view.setClocks([] { return 100.0; }, [] { return sweepMidPass; });
    view.setReduceMotion(reduceMotion);
    view.setSurface(surface);
    view.setContent(state, highlight, false);
    const Size size = LionMetrics::size(state);
    // The size follows from the state, and windowSize() turns it into the window's size for the
    // chosen surface.
    view.resize(LionView::windowSize(QSizeF(size.width, size.height), surface));
    // Without this the picture could catch the view part-way through a transition.
    view.finishAnimations();
    const QImage lion = view.renderImage(ratio);
    // A soft backdrop, so the glass fill and the shadow show in the picture.
    QImage image(lion.size(), QImage::Format_ARGB32_Premultiplied);
    // The backdrop gets the ratio that renderImage() was asked for, so the lion is drawn pixel for
    // pixel and not scaled.
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(226, 229, 235));
    QPainter painter(&image);
    painter.drawImage(0, 0, lion);
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString path = folder.filePath(name + ".png");
    if (!image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication has already taken its own options, such as -platform, out of argc, so just the
    // folder is left to count.
    if (argc != 2) {
        std::fprintf(stderr, "usage: LionImages OUTPUT-FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent folders too and succeeds if the folder is already there.
    if (!folder.mkpath(".")) return 1;
    namespace s = samples;
    bool ok = true;
    // &= evaluates its right side even when ok is already false, so the remaining pictures are
    // still written.
    ok &= write(folder, "lion-idle", LionState::idle());
    ok &= write(folder, "lion-not-ready",
                LionState::notReady(ProviderReadiness::needsAccessibility()));
    ok &= write(folder, "lion-working", LionState::working(s::tone("friendly", "😊", "Friendly")));
    // The last argument is the highlighted row. The gauge pictures leave it out, so nothing but
    // the reading differs between them.
    ok &= write(folder, "lion-menu-short", LionState::menu(s::shortRows(), s::calm()), 1);
    ok &= write(folder, "lion-menu-long", LionState::menu(s::longRows(), s::calm()), 6);
    ok &= write(folder, "lion-submenu", LionState::menu(s::languageRows(), s::calm()), 2);
    ok &= write(folder, "lion-receipt-clipboard",
                LionState::receipt(ReceiptState::clipboardFallback));
    ok &= write(folder, "lion-receipt-nothing", LionState::receipt(ReceiptState::nothingSelected));
    ok &= write(folder, "lion-failed", LionState::failed(s::failure()));
    ok &=
        write(folder, "lion-failed-no-suggestion", LionState::failed(TransformError::cancelled()));
    ok &= write(folder, "lion-explaining",
                LionState::explaining(ProviderReadiness::needsAccessibility()));
    ok &= write(folder, "lion-explaining-key",
                LionState::explaining(ProviderReadiness::needsKey(CloudVendor::anthropic)));
    // Without a compositing manager: opaque, no shadow, the window cut to the outline.
    constexpr auto opaque = LionView::Surface::opaque;
    ok &= write(folder, "lion-opaque-idle", LionState::idle(), std::nullopt, false, opaque);
    ok &= write(folder, "lion-opaque-menu", LionState::menu(s::shortRows(), s::calm()), 1, false,
                opaque);
    ok &= write(folder, "lion-opaque-receipt", LionState::receipt(ReceiptState::clipboardFallback),
                std::nullopt, false, opaque);
    ok &= write(folder, "gauge-calm", LionState::menu(s::shortRows(), s::calm()));
    ok &= write(folder, "gauge-heated", LionState::menu(s::shortRows(), s::heated()));
    ok &= write(folder, "gauge-approximate", LionState::menu(s::shortRows(), s::approximate()));
    ok &= write(folder, "gauge-measuring", LionState::menu(s::shortRows(), RiskState::measuring()));
    // The same state as the picture before, with reduced motion as the one difference.
    ok &= write(folder, "gauge-measuring-reduce-motion",
                LionState::menu(s::shortRows(), RiskState::measuring()), std::nullopt, true);
    ok &= write(folder, "gauge-unavailable",
                LionState::menu(s::shortRows(), RiskState::unavailable()));
    // 1 means that a picture or the folder failed, while a wrong call has already returned 2.
    return ok ? 0 : 1;
}
