// SystemAXTarget on AT-SPI 2. There is no call for "the focused object": the last object that
// reported focus is kept from "object:state-changed:focused" events (not paired and sometimes
// duplicated, so its state is checked again), else the frontmost application's tree is searched.

#include "ToneCapture/SystemAXTarget.h"

#include "ToneCapture/ScreenGeometry.h"

#include "AtspiErrors.h"
#include "AtspiFieldKind.h"
#include "AtspiFieldText.h"
#include "AtspiSelectedText.h"
#include "AtspiSupport.h"
#include "CaptureErrors.h"
#include "TextOffsets.h"

#include <unistd.h>

namespace tone {

using atspi::ErrorHolder;
using atspi::hasState;
using atspi::Owned;
using atspi::OwnedString;

namespace {

template <class T>
using Answer = Result<T, CaptureError>;

// A read failure: unsupported gives `empty`, missing access and other failures are errors.
template <class T>
Answer<T> readFailure(const ErrorHolder& error, T empty) {
    const auto classified = atspi::classify(error.message());
    switch (classified.kind) {
    case atspi::FailureKind::unsupported:
        return empty;
    case atspi::FailureKind::accessDenied:
        return Failure{captureAccessibilityDenied()};
    case atspi::FailureKind::failure:
        break;
    }
    return Failure{captureSystemFailure(classified.description)};
}

// A write failure: only missing access is an error; everything else is a refusal.
Answer<bool> writeFailure(const ErrorHolder& error) {
    if (atspi::classify(error.message()).kind == atspi::FailureKind::accessDenied) {
        return Failure{captureAccessibilityDenied()};
    }
    return false;
}

// The object's box on screen in device pixels; none when it has no component or no size.
std::optional<QRectF> screenExtents(AtspiAccessible* object) {
    Owned<AtspiComponent> component(atspi_accessible_get_component_iface(object));
    if (!component) return std::nullopt;
    ErrorHolder error;
    AtspiRect* rect =
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out());
    if (error.error || rect == nullptr) {
        g_free(rect);
        return std::nullopt;
    }
    const QRectF box(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    if (!(box.width() > 0) || !(box.height() > 0)) return std::nullopt;
    return box;
}

bool hasTextInterface(AtspiAccessible* object) { return Owned<AtspiText>(atspi_accessible_get_text_iface(object)) != nullptr; }

std::string toolkitOf(AtspiAccessible* application) {
    ErrorHolder error;
    OwnedString name(atspi_accessible_get_toolkit_name(application, error.out()));
    return name ? std::string(name.get()) : std::string();
}

// Each call gets its own GError: libatspi must never write over an error that is already set.
int childCount(AtspiAccessible* node) {
    ErrorHolder error;
    return atspi_accessible_get_child_count(node, error.out());
}

Owned<AtspiAccessible> childAt(AtspiAccessible* node, int index) {
    ErrorHolder error;
    return Owned<AtspiAccessible>(atspi_accessible_get_child_at_index(node, index, error.out()));
}

std::optional<pid_t> processOf(AtspiAccessible* object) {
    ErrorHolder error;
    const guint pid = atspi_accessible_get_process_id(object, error.out());
    if (error.error) return std::nullopt;
    return static_cast<pid_t>(pid);
}

// The object's top-level window (the application's child) is the active one: a focus mark
// elsewhere is stale (Qt keeps one on a dock's table cell).
bool inActiveWindow(AtspiAccessible* object) {
    Owned<AtspiAccessible> node(static_cast<AtspiAccessible*>(g_object_ref(object)));
    for (int depth = 0; depth < 100; ++depth) {
        ErrorHolder error;
        Owned<AtspiAccessible> parent(atspi_accessible_get_parent(node.get(), error.out()));
        if (!parent) return false;
        ErrorHolder roleError;
        if (atspi_accessible_get_role(parent.get(), roleError.out()) == ATSPI_ROLE_APPLICATION) {
            return hasState(node.get(), ATSPI_STATE_ACTIVE);
        }
        node = std::move(parent);
    }
    return false;
}

const atspi::Element* asElement(const AXElement& element) {
    return dynamic_cast<const atspi::Element*>(element.get());
}

struct Selection {
    int start = 0;
    int end = 0;
};

Answer<std::optional<Selection>> firstSelection(AtspiText* text) {
    ErrorHolder error;
    const int count = atspi_text_get_n_selections(text, error.out());
    if (error.error) return readFailure<std::optional<Selection>>(error, std::nullopt);
    if (count < 1) return std::optional<Selection>{};
    AtspiRange* range = atspi_text_get_selection(text, 0, error.out());
    if (error.error || range == nullptr) return readFailure<std::optional<Selection>>(error, std::nullopt);
    Selection selection{range->start_offset, range->end_offset};
    g_free(range);
    if (selection.end <= selection.start) return std::optional<Selection>{};
    return std::optional<Selection>{selection};
}

Answer<std::optional<std::string>> textBetween(AtspiText* text, int start, int end) {
    ErrorHolder error;
    OwnedString value(atspi_text_get_text(text, start, end, error.out()));
    if (error.error) return readFailure<std::optional<std::string>>(error, std::nullopt);
    if (!value) return std::optional<std::string>{};
    return std::optional<std::string>{std::string(value.get())};
}

// The insert length is counted in UTF-16 units by Qt and in bytes by ATK toolkits (also by
// LibreOffice, whose offsets are UTF-16 units).
int insertLength(const std::string& utf8, const atspi::Element& item) {
    return item.insertsInUtf16Units() ? static_cast<int>(textLength(utf8, TextOffsetUnit::utf16CodeUnits))
                                      : static_cast<int>(utf8.size());
}

std::optional<std::string> signatureRole(AtspiAccessible* object, AtspiRole role) {
    switch (role) {
    case ATSPI_ROLE_PASSWORD_TEXT:
        return "AXSecureTextField";
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_SPIN_BUTTON:
        return "AXTextField";
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_PARAGRAPH:
        if (!hasState(object, ATSPI_STATE_EDITABLE)) return "AXStaticText";
        return hasState(object, ATSPI_STATE_MULTI_LINE) ? "AXTextArea" : "AXTextField";
    case ATSPI_ROLE_COMBO_BOX:
        return "AXComboBox";
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
        return "AXStaticText";
    case ATSPI_ROLE_TERMINAL:
        return "AXTerminal";
    default:
        break;
    }
    OwnedString name(atspi_role_get_name(role));
    return name ? std::optional<std::string>(name.get()) : std::nullopt;
}

}  // namespace

struct SystemAXTarget::State {
    std::function<bool()> isTrusted;
    std::shared_ptr<Workspace> workspace;
    AtspiOptions options;
    pid_t ownPid = getpid();
    Owned<AtspiEventListener> focusListener;
    Owned<AtspiAccessible> lastFocused;

    static void onFocus(AtspiEvent* event, void* data);
    AtspiAccessible* searchFocused(AtspiAccessible* node, int depth, int& budget, bool throughHidden,
                                   Owned<AtspiAccessible>& readOnlyFallback);
    AtspiAccessible* searchWindows(AtspiAccessible* app, int& budget, bool throughHidden);
    Owned<AtspiAccessible> findFocused(std::optional<pid_t> frontPid);
    bool isOwnProcess(AtspiAccessible* object);
    AXElement wrap(AtspiAccessible* object);
};

void SystemAXTarget::State::onFocus(AtspiEvent* event, void* data) {
    auto* state = static_cast<State*>(data);
    if (event->detail1 == 1 && event->source && !state->isOwnProcess(event->source)) {
        state->lastFocused.reset(static_cast<AtspiAccessible*>(g_object_ref(event->source)));
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

bool SystemAXTarget::State::isOwnProcess(AtspiAccessible* object) {
    const auto pid = processOf(object);
    return !pid || *pid == ownPid;
}

// A focused object counts only with a text interface: LibreOffice also marks its document
// panel focused, Qt may keep a stale mark on a table cell. An editable one wins over a
// read-only one, which is kept as the fallback.
AtspiAccessible* SystemAXTarget::State::searchFocused(AtspiAccessible* node, int depth, int& budget,
                                                      bool throughHidden, Owned<AtspiAccessible>& readOnlyFallback) {
    if (--budget < 0) return nullptr;
    Owned<AtspiStateSet> states(atspi_accessible_get_state_set(node));
    if (!states) return nullptr;
    if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED) && hasTextInterface(node)) {
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_EDITABLE)) {
            return static_cast<AtspiAccessible*>(g_object_ref(node));
        }
        if (!readOnlyFallback) readOnlyFallback.reset(static_cast<AtspiAccessible*>(g_object_ref(node)));
    }
    // Only the active window of an application can hold the keyboard focus. GTK 4 marks its
    // inner containers visible but not showing: the second pass goes through them.
    const bool passable = atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) ||
                          (throughHidden && atspi_state_set_contains(states.get(), ATSPI_STATE_VISIBLE));
    if ((depth == 1 && !atspi_state_set_contains(states.get(), ATSPI_STATE_ACTIVE)) || (depth > 1 && !passable)) {
        return nullptr;
    }
    const int count = childCount(node);
    for (int i = 0; i < count && budget > 0; ++i) {
        Owned<AtspiAccessible> child = childAt(node, i);
        if (!child) continue;
        if (AtspiAccessible* found = searchFocused(child.get(), depth + 1, budget, throughHidden, readOnlyFallback)) {
            return found;
        }
    }
    return nullptr;
}

AtspiAccessible* SystemAXTarget::State::searchWindows(AtspiAccessible* app, int& budget, bool throughHidden) {
    Owned<AtspiAccessible> readOnlyFallback;
    const int windows = childCount(app);
    for (int w = 0; w < windows; ++w) {
        Owned<AtspiAccessible> window = childAt(app, w);
        if (!window) continue;
        if (AtspiAccessible* found = searchFocused(window.get(), 1, budget, throughHidden, readOnlyFallback)) {
            return found;
        }
    }
    return readOnlyFallback.release();
}

Owned<AtspiAccessible> SystemAXTarget::State::findFocused(std::optional<pid_t> frontPid) {
    Owned<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return nullptr;
    const int count = childCount(desktop.get());
    int budget = options.searchLimit;
    bool frontFound = false;
    for (int i = 0; i < count; ++i) {
        Owned<AtspiAccessible> app = childAt(desktop.get(), i);
        if (!app || isOwnProcess(app.get())) continue;  // never a call into our own windows
        if (frontPid && processOf(app.get()) != frontPid) continue;
        frontFound = true;
        for (const bool throughHidden : {false, true}) {
            if (AtspiAccessible* found = searchWindows(app.get(), budget, throughHidden)) {
                return Owned<AtspiAccessible>(found);
            }
        }
    }
    // A sandboxed application (Flatpak) reports another process id on the accessibility bus
    // than on its window: then only the active window tells where the focus is.
    if (frontPid && !frontFound) return findFocused(std::nullopt);
    return nullptr;
}

AXElement SystemAXTarget::State::wrap(AtspiAccessible* object) {
    const pid_t pid = processOf(object).value_or(0);
    ErrorHolder error;
    Owned<AtspiAccessible> application(atspi_accessible_get_application(object, error.out()));
    const std::string toolkit = application ? toolkitOf(application.get()) : std::string();
    ErrorHolder versionError;
    OwnedString version(application ? atspi_accessible_get_toolkit_version(application.get(), versionError.out())
                                    : nullptr);
    return std::make_shared<atspi::Element>(object, pid, toolkit, version ? std::string(version.get()) : std::string());
}

SystemAXTarget::SystemAXTarget(std::function<bool()> isTrusted, std::shared_ptr<Workspace> workspace,
                               AtspiOptions options)
    : state_(std::make_unique<State>()) {
    state_->isTrusted = std::move(isTrusted);
    state_->workspace = std::move(workspace);
    state_->options = options;
    atspi::ensureInitialised();
    // A hung application answers nothing: give up on every call after the time-out.
    atspi_set_timeout(options.callTimeoutMs, options.startupTimeoutMs);
    state_->focusListener.reset(atspi_event_listener_new(&State::onFocus, state_.get(), nullptr));
    ErrorHolder error;
    atspi_event_listener_register(state_->focusListener.get(), "object:state-changed:focused", error.out());
}

SystemAXTarget::~SystemAXTarget() {
    ErrorHolder error;
    atspi_event_listener_deregister(state_->focusListener.get(), "object:state-changed:focused", error.out());
}

Result<std::optional<AXElement>, CaptureError> SystemAXTarget::focusedElement() {
    if (state_->isTrusted && !state_->isTrusted()) return Failure{captureAccessibilityDenied()};
    const std::optional<pid_t> frontPid = state_->workspace ? state_->workspace->frontmostProcessId() : std::nullopt;
    if (frontPid && *frontPid == state_->ownPid) return std::optional<AXElement>{};
    AtspiAccessible* candidate = state_->lastFocused.get();
    if (candidate && !state_->isOwnProcess(candidate) && hasState(candidate, ATSPI_STATE_FOCUSED) &&
        hasTextInterface(candidate) && inActiveWindow(candidate)) {
        if (!frontPid || processOf(candidate) == frontPid) return std::optional<AXElement>{state_->wrap(candidate)};
    }
    auto found = state_->findFocused(frontPid);
    if (!found) return std::optional<AXElement>{};
    return std::optional<AXElement>{state_->wrap(found.get())};
}

namespace {

// The element's text interface, or nothing for an element of our own process.
Owned<AtspiText> textOf(const AXElement& element, pid_t ownPid) {
    const auto* item = asElement(element);
    if (item == nullptr || item->pid() == ownPid) return nullptr;
    return Owned<AtspiText>(atspi_accessible_get_text_iface(item->object()));
}

// Makes [start, end) the one selection: replaces the first selection or adds one.
bool selectRange(const atspi::Element& item, AtspiText* text, int start, int end, ErrorHolder& error,
                 const AtspiOptions& options) {
    if (item.isGtk4()) {
        return atspi::selectInGtk4(text, start, end,
                                   {options.callTimeoutMs, options.startupTimeoutMs, options.unansweredCallTimeoutMs});
    }
    const int count = atspi_text_get_n_selections(text, error.out());
    if (error.error) return false;
    return count > 0 ? atspi_text_set_selection(text, 0, start, end, error.out())
                     : atspi_text_add_selection(text, start, end, error.out());
}

using atspi::FieldEdit;

// What the write left between the untouched text before and after the selection, or
// nothing when the text around it changed too (a field that cut its end off).
std::optional<std::string> writtenPart(const std::string& now, const FieldEdit& edit) {
    const std::size_t around = edit.prefix.size() + edit.suffix.size();
    if (now.size() < around || now.compare(0, edit.prefix.size(), edit.prefix) != 0 ||
        now.compare(now.size() - edit.suffix.size(), edit.suffix.size(), edit.suffix) != 0) {
        return std::nullopt;
    }
    return now.substr(edit.prefix.size(), now.size() - around);
}

std::optional<std::string> wholeText(AtspiText* text) {
    auto read = textBetween(text, 0, -1);
    if (!read.ok()) return std::nullopt;
    return read.value().value_or("");
}

// Puts the field's text back as it was before the write and selects the original again, so
// that nothing is lost and the next strategy replaces the same text. Only the written part is
// exchanged when the text around it is intact, which keeps a rich editor's formatting.
// Every text put back was verified against the field before the write.
void putBack(AtspiEditableText* editable, AtspiText* text, const FieldEdit& edit, const atspi::Element& item,
             const std::optional<std::string>& now, const AtspiOptions& options) {
    const TextOffsetUnit unit = item.unit();
    const auto written = now ? writtenPart(*now, edit) : std::nullopt;
    if (written) {
        ErrorHolder deleteError;
        ErrorHolder insertError;
        const int end = edit.start + static_cast<int>(textLength(*written, unit));
        if (written->empty() || atspi_editable_text_delete_text(editable, edit.start, end, deleteError.out())) {
            atspi_editable_text_insert_text(editable, edit.start, edit.original.c_str(),
                                            insertLength(edit.original, item), insertError.out());
        }
    } else if (now) {
        const std::string whole = edit.prefix + edit.original + edit.suffix;
        ErrorHolder error;
        atspi_editable_text_set_text_contents(editable, whole.c_str(), error.out());
    }
    // The original is selected again only where the field is verifiably as it was, so that
    // the selection covers exactly the captured text.
    if (wholeText(text) != edit.prefix + edit.original + edit.suffix) return;
    ErrorHolder selectError;
    selectRange(item, text, edit.start, edit.end, selectError, options);
}

AtspiRole roleOf(const atspi::Element& item) {
    ErrorHolder error;
    return atspi_accessible_get_role(item.object(), error.out());
}

}  // namespace

Result<std::optional<std::string>, CaptureError> SystemAXTarget::selectedText(const std::optional<AXElement>& element) {
    if (!element) return std::optional<std::string>{};
    auto text = textOf(*element, state_->ownPid);  // checks the process first
    if (!text) return std::optional<std::string>{};
    // A password is never read, so it can never reach a rewrite.
    if (roleOf(*asElement(*element)) == ATSPI_ROLE_PASSWORD_TEXT) return std::optional<std::string>{};
    // Only part of a selection across paragraphs lives here: never hand out a part.
    if (atspi::selectionSpansObjects(asElement(*element)->object())) return std::optional<std::string>{};
    // Only a selection read exactly counts; anything unverifiable is left to the clipboard.
    auto selected = atspi::readSelectedText(asElement(*element)->object(), asElement(*element)->unit());
    if (!selected.ok()) return Failure{selected.error()};
    if (selected.value().kind != atspi::SelectedText::Kind::text) return std::optional<std::string>{};
    return std::optional<std::string>{std::move(selected.value().text)};
}

Result<std::optional<QRectF>, CaptureError> SystemAXTarget::selectionBounds(const std::optional<AXElement>& element) {
    if (!element) return std::optional<QRectF>{};
    auto text = textOf(*element, state_->ownPid);
    if (!text) return std::optional<QRectF>{};
    auto selection = firstSelection(text.get());
    if (!selection.ok()) return Failure{selection.error()};
    if (!selection.value()) return std::optional<QRectF>{};
    ErrorHolder error;
    AtspiRect* rect = atspi_text_get_range_extents(text.get(), selection.value()->start, selection.value()->end,
                                                   ATSPI_COORD_TYPE_SCREEN, error.out());
    if (error.error || rect == nullptr) return readFailure<std::optional<QRectF>>(error, std::nullopt);
    QRectF native(rect->x, rect->y, rect->width, rect->height);
    g_free(rect);
    const auto screens = currentScreens();
    // A selection in a long line that scrolls sideways (mousepad without word wrap) runs past
    // the text area, wider than every screen: its place is the part the field shows. Without
    // it the lion would sit by the pointer, on the selected text.
    if (!isPlausibleOnScreens(native, screens)) {
        if (const auto box = screenExtents(asElement(*element)->object()))
            native = shownPartOfLine(native, *box);
    }
    // GTK 4.8 answers with uninitialised sizes: such a rectangle is no bounds at all, and the
    // lion then sits by the pointer instead of in a corner of the screen.
    if (!isPlausibleOnScreens(native, screens)) return std::optional<QRectF>{};
    return std::optional<QRectF>{nativeToLogical(native, screens)};
}

Result<std::optional<AXFieldSignature>, CaptureError> SystemAXTarget::fieldSignature(
    const std::optional<AXElement>& element) {
    if (!element) return std::optional<AXFieldSignature>{};
    const auto* item = asElement(*element);
    if (item == nullptr || item->pid() == state_->ownPid) return std::optional<AXFieldSignature>{};
    ErrorHolder error;
    const AtspiRole role = atspi_accessible_get_role(item->object(), error.out());
    if (error.error) {
        auto failed = readFailure<std::optional<AXFieldSignature>>(error, std::nullopt);
        if (!failed.ok()) return failed;
    }
    AXFieldSignature signature;
    signature.role = error.error ? std::nullopt : signatureRole(item->object(), role);
    if (atspi::isSearchOrAddress(atspi::describeField(item->object())))
        signature.subrole = "AXSearchField";
    ErrorHolder idError;
    OwnedString identifier(atspi_accessible_get_accessible_id(item->object(), idError.out()));
    if (identifier && *identifier.get() != '\0') signature.identifier = std::string(identifier.get());
    return std::optional<AXFieldSignature>{signature};
}

Result<bool, CaptureError> SystemAXTarget::setSelectedText(const std::string& newText, const AXElement& element) {
    const auto* item = asElement(element);
    auto text = textOf(element, state_->ownPid);
    if (!text) return false;
    // Read-only fields may still offer the interface, and Qt then writes into them anyway:
    // ask for the current state (a field turned read-only sends no event, so the cache is old).
    Owned<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(item->object()));
    atspi_accessible_clear_cache(item->object());
    if (!editable || !hasState(item->object(), ATSPI_STATE_EDITABLE) ||
        hasState(item->object(), ATSPI_STATE_READ_ONLY)) {
        return false;
    }
    auto selection = firstSelection(text.get());
    if (!selection.ok()) {
        if (isAccessibilityDenied(selection.error())) return Failure{selection.error()};
        return false;  // a write that cannot start is a refusal
    }
    if (!selection.value() || atspi::selectionSpansObjects(item->object())) return false;
    // A line break written into a LibreOffice paragraph would split it: left to the paste.
    if (roleOf(*item) == ATSPI_ROLE_PARAGRAPH && newText.find('\n') != std::string::npos) return false;
    const auto edit = atspi::readVerifiedEdit(text.get(), selection.value()->start, selection.value()->end, *item);
    if (!edit) return false;  // nothing is written that could not be put back exactly
    // Writing over an embedded object (a paragraph of web content) would remove all of it.
    if (edit->original.find(atspi::objectReplacementCharacter) != std::string::npos) return false;
    ErrorHolder error;
    if (!atspi_editable_text_delete_text(editable.get(), edit->start, edit->end, error.out())) return writeFailure(error);
    const bool inserted = atspi_editable_text_insert_text(editable.get(), edit->start, newText.c_str(),
                                                          insertLength(newText, *item), error.out());
    // Some toolkits answer true without writing, or cut the field at its maximum length: only
    // the whole expected text counts, anything else is put back as it was.
    const auto read = atspi::countedText(text.get());
    const auto now = read ? std::optional<std::string>(read->text) : std::nullopt;
    if (read) {
        const auto shown = unitShownBy(read->text, read->count);
        if (shown.unit) item->setVerifiedUnit(*shown.unit);
    }
    if (inserted && now == edit->prefix + newText + edit->suffix) return true;
    // Gecko answers success and changes nothing: the field and its selection are as they
    // were, and a put-back or a new selection could only go wrong.
    if (now != edit->prefix + edit->original + edit->suffix) {
        putBack(editable.get(), text.get(), *edit, *item, now, state_->options);
    }
    return inserted ? Result<bool, CaptureError>(false) : writeFailure(error);
}

Result<std::optional<TextRange>, CaptureError> SystemAXTarget::selectedRange(const AXElement& element) {
    auto text = textOf(element, state_->ownPid);
    if (!text) return std::optional<TextRange>{};
    auto selection = firstSelection(text.get());
    if (!selection.ok()) return Failure{selection.error()};
    if (!selection.value()) return std::optional<TextRange>{};
    const auto [start, end] = *selection.value();
    return std::optional<TextRange>{TextRange{start, end - start}};
}

Result<bool, CaptureError> SystemAXTarget::setSelectedRange(long location, long length, const AXElement& element) {
    auto text = textOf(element, state_->ownPid);
    if (!text) return false;
    ErrorHolder error;
    const bool done = selectRange(*asElement(element), text.get(), static_cast<int>(location),
                                  static_cast<int>(location + length), error, state_->options);
    if (error.error) return writeFailure(error);
    return done;
}

bool SystemAXTarget::focusIsTerminal() {
    auto element = focusedElement();
    if (!element.ok() || !element.value()) return false;
    const auto* item = asElement(*element.value());
    return item != nullptr && roleOf(*item) == ATSPI_ROLE_TERMINAL;
}

TextOffsetUnit SystemAXTarget::offsetUnit(const AXElement& element) {
    const auto* item = asElement(element);
    return item ? item->unit() : TextOffsetUnit::utf16CodeUnits;
}

}  // namespace tone
