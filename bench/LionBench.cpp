// The lion's drawing and appearance: paint time of one menu frame and one sweep frame, the
// time from a selection report to the badge's first frame mapped on the X server, and the CPU
// used while the gauge sweeps. Run by scripts/bench-lion.sh inside Xvfb.

#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/LionModel.h"
#include "ToneUI/lion/LionPanelController.h"
#include "ToneUI/lion/LionView.h"

#include "../ToneUI/tests/lionview/LionSamples.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <ctime>

#include <X11/Xlib.h>

using namespace tone;

namespace {

// The paint benchmarks draw a view into an image in memory, with a clock that the loop moves on by
// one sixtieth of a second per frame, so they need no window. The other two run a whole controller
// on the X server and turn the event loop themselves. Here the view and the image are made before
// the timed loop, so setup is not counted, and state.range(0) is the device pixel ratio. With
// fresh set, the highlight changes between rows 1 and 2 to force new content.
void paintFrames(benchmark::State& state, const LionState& lion, bool fresh = false) {
    // Declared before the view, whose clock reads it by reference.
    double wall = 0;
    LionView view;
    view.setClocks([] { return 10.0; }, [&wall] { return wall; });
    view.setContent(lion, 1, false);
    const Size size = LionMetrics::size(lion);
    view.resize(LionView::windowSize(QSizeF(size.width, size.height)));
    // Ends the opening transition, so that the loop times settled frames.
    view.finishAnimations();
    const double ratio = static_cast<double>(state.range(0));
    QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        wall += 1.0 / 60;
        if (fresh)
            view.setContent(lion, wall > 0 && static_cast<int>(wall * 60) % 2 == 0 ? 1 : 2, false);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.paint(painter);
    }
}

void BM_PaintMenuFrame(benchmark::State& state) {
    paintFrames(state, LionState::menu(samples::longRows(), samples::heated()));
}
// The arguments are device pixel ratios. Ratio 2 has four times the pixels of ratio 1.
BENCHMARK(BM_PaintMenuFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A menu frame whose still layer is drawn afresh (a new state or a new hovered row).
void BM_PaintMenuFrameAfresh(benchmark::State& state) {
    paintFrames(state, LionState::menu(samples::longRows(), samples::heated()), true);
}
BENCHMARK(BM_PaintMenuFrameAfresh)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The measuring gauge moves with the clock, so successive frames differ even though the content
// stays the same.
void BM_PaintSweepFrame(benchmark::State& state) {
    paintFrames(state, LionState::menu(samples::shortRows(), RiskState::measuring()));
}
BENCHMARK(BM_PaintSweepFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The controller holds a raw pointer to the model, so the model is declared first and destroyed
// last. The fixed selection bounds keep the placement the same in each round.
struct Lion {
    std::unique_ptr<LionModel> model = samples::readyModel();
    std::unique_ptr<LionPanelController> controller;
    Lion() {
        LionPanelServices services;
        services.model = model.get();
        services.selectionBounds = [] { return std::optional<QRectF>(QRectF(400, 300, 100, 20)); };
        services.monitors = makeXInputMonitors();
        controller = std::make_unique<LionPanelController>(
            services, [] {}, [] {}, [](ProviderReadiness) {});
    }
};

// Asks the X server and not Qt. A failed query counts as not viewable, and IsViewable also
// requires the window's parents to be mapped.
bool isViewable(Display* display, WId window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, static_cast<Window>(window), &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// From update() to the first frame painted and the window viewable on the X server.
void BM_SelectionToFirstFrameMapped(benchmark::State& state) {
    // A connection of its own, used just for the window queries and closed after the loop.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        state.SkipWithError("no X server");
        return;
    }
    Lion lion;
    for (auto _ : state) {
        bool shown = false;
        // The slot writes to a variable of this round, so it is disconnected before the round
        // ends.
        auto connection = QObject::connect(lion.controller.get(), &LionPanelController::panelShown,
                                           [&shown] { shown = true; });
        QElapsedTimer timer;
        timer.start();
        lion.model->update("You never answer my mails");
        lion.controller->render();
        // Both are needed: the signal tells of the controller's side, the query of the server's.
        // The panel is tested before its window id is read.
        while (!(shown && lion.controller->panel() &&
                 isViewable(display, lion.controller->panel()->winId())))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Manual time is given in seconds: 8,000,000 ns becomes 0.008. The hiding below is
        // therefore not counted.
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        QObject::disconnect(connection);
        lion.model->hide();
        lion.controller->render();
        QElapsedTimer settle;
        settle.start();
        // Waits for the old panel to be gone and for at least 150 ms, so the next round starts
        // without one.
        while (lion.controller->closingPanel() != nullptr || settle.elapsed() < 150)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_SelectionToFirstFrameMapped)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// CPU time of the whole process, with its threads added up. Just the difference between two
// readings is of use.
double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU used while the open menu's gauge sweeps on screen, as a share of one core.
void BM_CpuWhileSweeping(benchmark::State& state) {
    Lion lion;
    lion.model->update("You never answer my mails");
    lion.model->openMenu();
    lion.controller->render();
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = processSeconds();
        QEventLoop loop;
        // Two seconds of normal event handling, in which the gauge's own timers drive the
        // painting.
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        // CPU seconds over elapsed seconds: 0.05 s used in 2.0 s gives 2.5. The elapsed time is
        // measured because the loop can run a little over.
        state.counters["cpu_percent"] =
            100.0 * (processSeconds() - cpuStart) / (static_cast<double>(wall.elapsed()) / 1000);
    }
    lion.model->hide();
    lion.controller->render();
}
BENCHMARK(BM_CpuWhileSweeping)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The controllers and widgets need the application object first. Each library takes its own
    // options out of the arguments.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
