/*
 * Opens the studio over a selected text and carries the outcome back. open() asks the coordinator
 * for the captured context, builds a model and shows it in a fresh window, whose actions return
 * here to copy, replace or dismiss. Tasks and callbacks that may outlive the controller hold a
 * weak pointer to self_, whose inner pointer the destructor nulls, and check it before touching
 * members. Replacing closes the studio first, then brings the source window to the front and
 * applies the draft; if either step fails, the draft goes to the clipboard.
 */
#include "ToneUI/studio/StudioController.h"

#include "ToneUI/lion/MainThread.h"
#include "ToneUI/studio/StudioPlacement.h"
#include "ToneUI/studio/StudioView.h"

#include <QCloseEvent>
#include <QCoroFuture>
#include <QPromise>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <map>

namespace tone {

/// The studio's top-level window: floating, with a close button, no minimize or maximize.
class StudioController::Window : public QWidget {
public:
    Window()
        : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                               Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
        // Closing also frees the widget and its child view, so nothing here deletes the window
        // explicitly.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Quorvel"));
    }
    std::function<void(QWidget*)> onClose;

protected:
    void closeEvent(QCloseEvent* event) override {
        // The callback is moved out before the call, so it runs at most once and stays intact
        // while it runs, even if onClose is changed meanwhile.
        if (auto closing = std::exchange(onClose, {})) closing(this);
        event->accept();
    }
};

StudioController::StudioController(StudioServices services,
                                   std::function<void(ReceiptState)> showReceipt,
                                   std::function<void()> openSettings, StudioTimings timings)
    : services_(std::move(services)),
      showReceipt_(std::move(showReceipt)),
      openSettings_(std::move(openSettings)),
      timings_(timings),
      self_(std::make_shared<StudioController*>(this)) {}

StudioController::~StudioController() {
    *self_ = nullptr;
    // self_ is nulled before this, so a callback or resumed task that checks it already sees the
    // controller as gone.
    close();
}

QWidget* StudioController::window() const {
    return window_.data();
}

StudioView* StudioController::view() const {
    return window_ ? window_->findChild<StudioView*>() : nullptr;
}

QCoro::Task<> StudioController::open() {
    TONE_ASSERT_MAIN_THREAD();
    // Taken before the first wait, because afterwards this pointer is the only way to learn
    // whether the controller still exists.
    std::weak_ptr<StudioController*> weak = self_;
    // The window the text lives in has the focus now, unless it is the studio itself.
    if (services_.sourceFocus) {
        const auto active = services_.sourceFocus->activeWindow();
        if (!window_ || active != static_cast<SourceWindowFocus::Window>(window_->winId()))
            sourceWindow_ = active;
    }
    auto coordinator = services_.coordinator;
    const std::optional<StudioContext> context = co_await coordinator->studioContext();
    auto alive = weak.lock();
    // Both tests of alive are needed: the lock fails once the members are destroyed, and a null
    // inside means the destructor has begun. Without a context the call ends here and a window
    // that is already open stays as it is.
    if (!context || !alive || !*alive) co_return;

    // The close() inside presentWindow() does not touch lifetime_, so the value set here survives
    // the swap of an older window for the new one.
    lifetime_ = StudioLifetime{context->selection.text};
    StudioModel::Arguments arguments;
    arguments.session = services_.session;
    arguments.analyze = analyzeFunction();
    arguments.original = context->selection.text;
    arguments.source = context->selection.sourceApp;
    arguments.tone = initialTone();
    arguments.seed = context->seed;
    arguments.capturedContext = context->context;
    arguments.contextRefusal = context->contextRefusal;
    auto model = StudioModel::make(std::move(arguments));
    presentWindow(model, StudioLifetime::canReplace(context->selection.sourceApp));
    // The coroutine's own shared pointer keeps the model alive during this wait, and no member of
    // the controller is used after it.
    co_await model->start();
}

// Takes the first favorite that is among the offered tones, then the first offered tone, then a
// fixed one, so there is a result even with empty lists. With favorites x, b and tones a, b, x is
// not found and b is returned. A seed's tone overrides this one in the model's constructor.
Tone StudioController::initialTone() const {
    std::map<ToneID, const Tone*> index;
    for (const Tone& tone : services_.tones) index.emplace(tone.id, &tone);  // first wins
    for (const ToneID& id : services_.settings->favoriteToneIDs())
        if (auto found = index.find(id); found != index.end()) return *found->second;
    if (!services_.tones.empty()) return services_.tones.front();
    Tone softer;
    softer.id = ToneID{"softer"};
    softer.emoji = "\U0001F60C";
    softer.title = "Softer";
    softer.instruction = "Rewrite the message so it lands more gently.";
    softer.origin = ToneOrigin::builtIn;
    softer.needsTargetLanguage = false;
    return softer;
}

// The returned function captures the analyzer and detector but not the controller, so a model can
// still call it without reaching through this object.
StudioModel::Analyze StudioController::analyzeFunction() const {
    auto analyzer = services_.analyzer;
    auto detector = services_.detector;
    return [analyzer, detector](std::string text) -> QCoro::Task<std::optional<ToneVerdict>> {
        if (!analyzer) co_return std::nullopt;
        // Shared because QPromise can only be moved, while the thread pool stores the job as a
        // std::function, which needs a copyable callable.
        auto promise = std::make_shared<QPromise<ToneVerdict>>();
        QFuture<ToneVerdict> future = promise->future();
        promise->start();
        // Detection and the tone meter (which may ask a judging engine) run off the main
        // thread.
        QThreadPool::globalInstance()->start([promise, analyzer, detector, text] {
            const auto language = detector ? detector->detect(text) : std::nullopt;
            promise->addResult(analyzer->analyze(text, language));
            // Finishing ends the wait on the future, so the result has to be added first.
            promise->finish();
        });
        co_return co_await future;
    };
}

void StudioController::presentWindow(std::shared_ptr<StudioModel> model, bool canReplace) {
    // Besides removing the old window, this saves its size in lastSize_, which the new window
    // takes over below.
    close();
    std::weak_ptr<StudioController*> weak = self_;
    // Wraps a function on the controller as an action without arguments that does nothing once the
    // controller is gone, so the view can keep it for as long as it likes.
    const auto with = [weak](auto run) {
        return [weak, run] {
            if (auto self = weak.lock(); self && *self) run(**self);
        };
    };
    std::weak_ptr<StudioModel> weakModel = model;
    StudioViewActions actions;
    actions.onReplace = with([](StudioController& c) { c.replaceText(); });
    actions.onCopy = with([](StudioController& c) { c.copyText(); });
    actions.onClose = with([](StudioController& c) { c.dismiss(); });
    actions.onCollapse = with([](StudioController& c) { c.collapse(); });
    actions.onManageLanguages = with([](StudioController& c) { c.manageLanguages(); });

    SettingsStore& settings = *services_.settings;
    StudioViewLists lists{settings.mergedRoles(services_.builtInRoles), settings.favoriteRoleIDs(),
                          services_.tones, settings.favoriteLanguages(),
                          settings.systemLanguages()};

    auto* window = new Window;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new StudioView(model, std::move(lists), canReplace, std::move(actions)));
    // The view's own minimum wins over the smallest size when it needs more, so that long
    // choice rows or a conversation strip never clip the buttons or squeeze the draft away.
    window->setMinimumSize(StudioView::minimumSize.expandedTo(window->minimumSizeHint()));
    // The remembered size can be below this window's minimum, since that depends on the content: a
    // width of 500 with a minimum of 560 becomes 560, and height is treated the same way.
    const QSize size =
        lastSize_.value_or(StudioView::defaultSize).expandedTo(window->minimumSize());
    window->resize(size);
    window->move(placeWindow(size));
    // Runs when the window is closed from outside, for example by its close button; close()
    // empties the callback first and so never gets here.
    window->onClose = [weak](QWidget* closing) {
        if (auto self = weak.lock(); self && *self) (*self)->windowDidClose(closing);
    };
    window_ = window;
    window->show();
    window->raise();
    window->activateWindow();
}

// StudioPlacement works with y growing upwards, so bounds and pointer are converted on the way in
// and the resulting origin is turned back into a top left window position. Without selection
// bounds the pointer decides the place.
QPoint StudioController::placeWindow(QSize size) const {
    const DesktopCoordinates desktop = services_.desktop();
    std::optional<Rect> selection;
    if (services_.selectionBounds)
        if (auto bounds = services_.selectionBounds()) selection = desktop.toYUp(*bounds);
    const QPointF pointer = services_.pointer ? services_.pointer() : QPointF();
    const Size panel{double(size.width()), double(size.height())};
    const Point origin = StudioPlacement::origin(selection, desktop.toYUp(pointer), panel,
                                                 desktop.placementScreens());
    return desktop.windowTopLeft(origin, panel).toPoint();
}

// Takes the window down without ending the session: windowDidClose() is kept from running, and
// lifetime_ and the coordinator are left for the caller to settle. Without a window it does
// nothing.
void StudioController::close() {
    if (!window_) return;
    Window* window = window_;
    window->onClose = {};
    lastSize_ = window->size();
    // Cleared before the actual close, so code reached during it no longer finds a current window.
    window_ = nullptr;
    window->close();
}

// Ends the session as dismiss() does, but the window is already closing here and must not be
// closed again.
void StudioController::windowDidClose(QWidget* window) {
    lastSize_ = window->size();
    window_ = nullptr;
    lifetime_.reset();
    services_.coordinator->forget();
}

void StudioController::dismiss() {
    close();
    lifetime_.reset();
    services_.coordinator->forget();
}

void StudioController::collapse() {
    services_.settings->setOpensStudioDirectly(false);
    dismiss();
}

void StudioController::manageLanguages() {
    if (openSettings_) openSettings_();
}

// Leaves the window open and takes the draft as it stands at this moment, even while a rewrite is
// still streaming.
void StudioController::copyText() {
    StudioView* shown = view();
    if (!shown) return;
    const StudioModel& model = *shown->model();
    if (services_.setClipboard) services_.setClipboard(model.draft());
    recordHistory(model, model.draft());
}

// The app name is read from the coordinator's last selection, so callers have to record before
// they call forget().
void StudioController::recordHistory(const StudioModel& model, const std::string& text) {
    if (!services_.settings->historyEnabled() || !services_.history) return;
    std::optional<std::string> appName;
    if (const auto& selection = services_.coordinator->lastSelection(); selection)
        if (selection->sourceApp) appName = selection->sourceApp->appName;
    services_.history->record(
        HistoryEntry::make(model.tone().id, model.original(), text, std::move(appName)));
}

void StudioController::replaceText() {
    StudioView* shown = view();
    if (!shown) return;
    // A task of its own, so the view's action returns at once.
    [](StudioController* controller, std::shared_ptr<StudioModel> model) -> QCoro::Task<> {
        // Controller and model arrive as parameters because those are stored in the coroutine
        // frame; captures would die with the lambda object at the end of the statement.
        co_await controller->runReplace(std::move(model));
    }(this, shown->model());
}

QCoro::Task<> StudioController::runReplace(std::shared_ptr<StudioModel> model) {
    std::weak_ptr<StudioController*> weak = self_;
    // Text and tone are copied before the first wait, so later changes to the model cannot alter
    // what gets written.
    const std::string text = model->draft();
    const ToneID toneID = model->tone().id;
    close();
    // Unlike in dismiss(), forget() waits until the end, because recordHistory() may still need
    // the last selection.
    lifetime_.reset();
    auto coordinator = services_.coordinator;

    const bool inFront = co_await bringSourceToFront();
    if (auto self = weak.lock(); !self || !*self) co_return;
    // The text's window could not be brought back (writing now would type into whatever
    // window has the focus), or the write failed: the draft goes to the clipboard instead of
    // being lost, and the lion says so.
    bool written = false;
    std::optional<ReceiptState> receipt;
    if (inFront) {
        const ApplyResult applied = co_await coordinator->apply(text, toneID);
        if (auto self = weak.lock(); !self || !*self) co_return;
        // A receipt counts as written too, so the clipboard fallback is left for results that are
        // neither done nor a receipt.
        written = applied.isDone() || applied.asReceipt();
        if (const auto* shown = applied.asReceipt()) receipt = shown->receipt;
    }
    if (!written) {
        if (services_.setClipboard) services_.setClipboard(text);
        // History is recorded here for the fallback alone; after a successful apply this method
        // adds no entry.
        recordHistory(*model, text);
        receipt = ReceiptState::clipboardFallback;
    }
    if (receipt && showReceipt_) showReceipt_(*receipt);
    coordinator->forget();
}

QCoro::Task<bool> StudioController::bringSourceToFront() {
    auto focus = services_.sourceFocus;
    if (!focus || !sourceWindow_) co_return false;
    const SourceWindowFocus::Window source = *sourceWindow_;
    // Locals only past the first wait: the controller may be gone by then.
    const auto sleep = services_.sleep;
    const StudioTimings timings = timings_;
    focus->activate(source);
    // The window is tested before the time limit, which gives it a last chance at the end: a poll
    // of 0.25 and a timeout of 0.5 test at 0, 0.25 and 0.5, then give up. The count adds up
    // requested sleeps rather than reading a clock.
    for (double waited = 0;; waited += timings.activationPoll) {
        if (focus->activeWindow() == source) co_return true;
        if (waited >= timings.activationTimeout) co_return false;
        co_await sleep(timings.activationPoll);
    }
}

}  // namespace tone
