#pragma once
// Opens, shows and closes the studio: takes the selection from the lion coordinator, builds a
// studio model, shows the view in a floating window beside the selection, and turns the view's
// actions into replacing the selection, copying the draft, closing, collapsing back to the
// lion and opening the settings. The last window size is kept for the rest of the process.
//
// Replace on X11: the studio has taken the keyboard focus, so the window the text came from
// is activated again and must be in front within `activationTimeout` before anything is
// written; otherwise the text goes to the clipboard with the clipboard receipt, so it never
// lands in the studio or in another window.

#include "ToneAnalysis/ToneAnalyzing.h"
#include "ToneCapture/Async.h"
#include "ToneCore/Role.h"
#include "ToneCore/Tone.h"
#include "ToneStorage/HistoryStore.h"
#include "ToneStorage/SettingsStore.h"
#include "ToneUI/lion/DesktopCoordinates.h"
#include "ToneUI/lion/LionCoordinator.h"
#include "ToneUI/lion/Receipts.h"
#include "ToneUI/lion/RewriteSession.h"
#include "ToneUI/studio/SourceWindowFocus.h"
#include "ToneUI/studio/StudioCopy.h"
#include "ToneUI/studio/StudioModel.h"

#include <QCoroTask>
#include <QPointer>
#include <QRectF>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tone {

class StudioView;

/// What the controller takes from the rest of the program.
struct StudioServices {
    SettingsStore* settings = nullptr;
    std::shared_ptr<HistoryStore> history;
    std::vector<Tone> tones;
    std::vector<Role> builtInRoles;
    std::shared_ptr<RewriteSession> session;
    std::shared_ptr<LionCoordinator> coordinator;
    /// The selection's rectangle in Qt logical coordinates (SelectionBoundsProbe), or none.
    std::function<std::optional<QRectF>()> selectionBounds;
    std::shared_ptr<const ToneAnalyzing> analyzer;
    std::shared_ptr<const LanguageDetecting> detector;

    /// The pointer's global position in Qt logical coordinates.
    std::function<QPointF()> pointer;
    std::function<DesktopCoordinates()> desktop = [] { return DesktopCoordinates::current(); };
    /// None: the source window cannot be brought back, so Replace leaves the text on the
    /// clipboard.
    std::shared_ptr<SourceWindowFocus> sourceFocus;
    /// Puts plain text on the clipboard.
    std::function<void(const std::string&)> setClipboard;
    AsyncSleep sleep = eventLoopSleep;
};

struct StudioTimings {
    /// How long Replace waits for the source window to come to the front.
    double activationTimeout = 1.0;
    /// How often it looks.
    double activationPoll = 0.05;
};

/// Bound to the main thread.
class StudioController {
public:
    StudioController(StudioServices services, std::function<void(ReceiptState)> showReceipt,
                     std::function<void()> openSettings, StudioTimings timings = {});
    ~StudioController();

    /// Opens a studio for the current selection, or does nothing without one.
    QCoro::Task<> open();
    /// Closes the open window, remembering its size; leaves the lifetime and the lion alone.
    void close();

    const std::optional<StudioLifetime>& lifetime() const { return lifetime_; }
    /// The open window and its view; none while closed.
    QWidget* window() const;
    StudioView* view() const;
    std::optional<QSize> rememberedSize() const { return lastSize_; }

    /// The view's actions (public for the shell's tests and pictures).
    void replaceText();
    void copyText();
    void dismiss();
    void collapse();
    void manageLanguages();

    /// The starting tone: the first favourite that names a tone, else the first tone, else
    /// the built-in "Softer".
    Tone initialTone() const;
    /// The analyze function the model measures with: detection and the tone meter, off the
    /// main thread.
    StudioModel::Analyze analyzeFunction() const;

private:
    class Window;
    void presentWindow(std::shared_ptr<StudioModel> model, bool canReplace);
    QPoint placeWindow(QSize size) const;
    void windowDidClose(QWidget* window);
    QCoro::Task<> runReplace(std::shared_ptr<StudioModel> model);
    QCoro::Task<bool> bringSourceToFront();
    void recordHistory(const StudioModel& model, const std::string& text);

    StudioServices services_;
    std::function<void(ReceiptState)> showReceipt_;
    std::function<void()> openSettings_;
    StudioTimings timings_;

    QPointer<Window> window_;
    std::optional<StudioLifetime> lifetime_;
    std::optional<QSize> lastSize_;
    std::optional<SourceWindowFocus::Window> sourceWindow_;
    /// Tasks hold this weakly and stop once the controller is gone.
    std::shared_ptr<StudioController*> self_;
};

}  // namespace tone
