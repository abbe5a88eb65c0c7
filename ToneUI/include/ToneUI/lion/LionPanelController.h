#pragma once
// The lion on the desktop: one frameless, always-on-top tool window that never takes focus,
// shown beside the selection (or the pointer) in step with the lion model. It sizes and places
// the window from LionMetrics and BubblePlacement, fades and moves it with BubbleMotion's
// timings, turns hover and clicks into the model's highlight and clicks, acts on what a click
// asks for (rewrite, tone meter, context, studio, readiness), dismisses receipts after their
// time, and closes the lion on Escape or on a click elsewhere through global monitors.
// Under a Wayland session the window is never shown (no placement or global input there).
// Without a compositing manager the lion is drawn opaque in a window cut to its outline, and
// switches whenever a compositing manager starts or stops.

#include "ToneAnalysis/ToneVerdict.h"
#include "ToneCapture/Async.h"
#include "ToneCore/AppFilter.h"
#include "ToneCore/ContextDecision.h"
#include "ToneCore/FieldKind.h"
#include "ToneCore/ModelSource.h"
#include "ToneUI/lion/CompositingWatch.h"
#include "ToneUI/lion/DesktopCoordinates.h"
#include "ToneUI/lion/GlobalInputMonitors.h"
#include "ToneUI/lion/LionCoordinator.h"
#include "ToneUI/lion/LionModel.h"
#include "ToneUI/lion/LionView.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace tone {

class LionHostWindow;

/// What the controller takes from the rest of the program, at the moment of use.
struct LionPanelServices {
    LionModel* model = nullptr;
    /// The lion coordinator's rewrite, context preparation and reset.
    std::function<QCoro::Task<ApplyResult>(LionMenuRow)> rewrite;
    std::function<QCoro::Task<>(ContextDecision)> prepareContext;
    std::function<void()> cancelContext;
    /// Cancels the lion rewrite in flight (Escape while the lion works).
    std::function<void()> cancelRewrite;
    /// Whether the conversation may be read now (see decideContext below).
    std::function<ContextDecision()> contextDecision;
    /// Language detection and the tone-meter analyzer, for one text.
    std::function<QCoro::Task<ToneVerdict>(std::string)> measure;
    /// The selection's rectangle in Qt logical coordinates, or none.
    std::function<std::optional<QRectF>()> selectionBounds;
    /// The pointer's global position in Qt logical coordinates.
    std::function<QPointF()> pointer;
    std::function<DesktopCoordinates()> desktop = [] { return DesktopCoordinates::current(); };
    std::function<bool()> reduceMotion;
    /// Measures the receipts' display times.
    AsyncSleep sleep = eventLoopSleep;
    /// None: no global monitors (offscreen, Wayland).
    std::shared_ptr<GlobalInputMonitors> monitors;
    /// None: the screen is taken to be composited (offscreen, Wayland).
    std::shared_ptr<CompositingWatch> compositing;
    /// For the lion view's animations and the double-click guard; the system's clocks when
    /// empty.
    LionView::Clock steadyClock;
    LionView::Clock wallClock;
    /// The desktop's double-click interval in seconds and the distance in pixels the pointer
    /// may move between its clicks; QStyleHints' when empty.
    std::function<double()> doubleClickInterval;
    std::function<double()> doubleClickDistance;
};

/// The context decision for the focused selection: its origin through the per-application
/// switch (as the lion acting on its own, so skipped search fields count as blocked), the
/// context setting, the Screen Recording grant, the primary engine's context model and key.
ContextDecision decideContext(bool contextEnabled, const AppFilter& filter,
                              const SelectionOrigin& origin, bool screenRecordingGranted,
                              const SourceModels& contextModels, ModelSource primarySource,
                              bool hasKey);

/// What the shortcut already read about the focused selection, used by the opening it causes
/// instead of reading it again; an empty field falls back to the service of the same name.
struct SummonReading {
    std::function<std::optional<QRectF>()> selectionBounds;
    std::function<ContextDecision()> contextDecision;
    /// The selected text the shortcut found: the menu opens on it and the tone meter measures
    /// it, also where the selection never reached the lion (a badge switched off, an
    /// application switched on only by the shortcut's own question).
    std::function<std::optional<std::string>()> selectionText;
};

/// Bound to the main thread.
class LionPanelController : public QObject {
    Q_OBJECT
public:
    LionPanelController(LionPanelServices services, std::function<void()> onExpand,
                        std::function<void()> onPermissionNeeded,
                        std::function<void(ProviderReadiness)> onResolve,
                        QObject* parent = nullptr);
    ~LionPanelController() override;

    /// Makes the window show the model's current state.
    void render();
    /// The global shortcut: opens the menu.
    void summon(const SummonReading& reading = {});
    /// Hides the lion after the receipt's display time if that receipt is still shown.
    QCoro::Task<> dismissReceipt(ReceiptState receipt);

    /// The window shown now, and the one fading out; for tests and measurements.
    QWidget* panel() const;
    QWidget* closingPanel() const;
    LionView* view() const;
    std::optional<int> highlightedRowIndex() const { return highlightedRowIndex_; }
    const LionState& renderedState() const { return renderedState_; }
    bool hasEscapeMonitor() const { return escapeMonitor_ != nullptr; }
    bool hasOutsideClickMonitor() const { return outsideClickMonitor_ != nullptr; }
    /// The content's frame on screen (Qt logical), the window less its margin.
    std::optional<QRectF> renderedFrame() const { return renderedFrame_; }
    /// Whether any timer or animation of the lion still runs.
    bool hasRunningTimers() const;

    // The host window's events, in panel coordinates. A click from the window comes with its
    // place on the screen and its event time (the window system's clock); without them the
    // rendered frame and the steady clock stand in.
    void handleClick(QPointF point);
    void handleClick(QPointF point, QPointF global, double seconds);
    void updateHighlight(double y);
    void clearHighlight();

Q_SIGNALS:
    /// The window's first frame after it was shown (for measurements).
    void panelShown();

private:
    void beginContextCapture(const std::function<ContextDecision()>& contextDecision);
    QCoro::Task<> runToneMeter(std::string text);
    QCoro::Task<> runRewrite(LionMenuRow row);
    void setHighlightedRowIndex(std::optional<int> index);
    void refreshHighlight();
    LionHostWindow* makePanel();
    void dismissPanel();
    void animateShow(const QRectF& frame);
    void animateMove(const QRectF& frame);
    void installEscapeMonitor();
    void removeEscapeMonitor();
    void updateOutsideClickMonitor(const LionState& state);
    void removeOutsideClickMonitor();
    void cancelAndHide();
    void showView();
    bool isSecondClickOnMenu(QPointF global, double seconds) const;
    bool reduceMotion() const;
    LionView::Surface surface() const;
    void applySurface();
    QRect windowGeometry(const QRectF& frame) const;

    LionPanelServices services_;
    std::function<void()> onExpand_;
    std::function<void()> onPermissionNeeded_;
    std::function<void(ProviderReadiness)> onResolve_;

    QPointer<LionHostWindow> panel_;
    std::optional<Rect> anchorBounds_;  // y-up
    // While a summon runs: the shortcut's own reading of the selection's rectangle.
    std::function<std::optional<QRectF>()> summonBounds_;
    Point anchorMouse_;  // y-up
    LionState renderedState_;
    std::optional<QRectF> renderedFrame_;
    std::optional<int> highlightedRowIndex_;
    QPointer<LionHostWindow> closingPanel_;
    std::unique_ptr<InputMonitorToken> escapeMonitor_;
    std::unique_ptr<InputMonitorToken> outsideClickMonitor_;
    QPointer<QVariantAnimation> moveAnimation_;
    // Where and when a click on the badge last opened the menu: the second click of a
    // double-click must not pick the row the menu put under the pointer.
    struct MenuOpenedByClick {
        QPointF global;
        double seconds = 0;
    };
    std::optional<MenuOpenedByClick> menuOpenedByClick_;
    // Tasks posted to the main thread hold this weakly and do nothing once it is gone.
    std::shared_ptr<LionPanelController*> self_;
};

}  // namespace tone
