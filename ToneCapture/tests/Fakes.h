#pragma once
// Fakes of the platform layers and a controllable clock for the chain tests.

#include "ToneCapture/PasteboardStrategies.h"
#include "ToneCapture/ReplacementChain.h"

#include <QGuiApplication>

#include <coroutine>
#include <deque>
#include <map>
#include <utility>

namespace tone::test {

/// The Qt application every test shares (offscreen in unit runs, xcb in the desktop session).
QGuiApplication& app();

template <class T>
QCoro::Task<std::optional<T>> optionalTask(QCoro::Task<T> task) {
    co_return co_await std::move(task);
}

/// Runs the task to its end in a local event loop (QCoro needs a default-constructible result).
template <class T>
T run(QCoro::Task<T> task) {
    app();
    return *QCoro::waitFor(optionalTask(std::move(task)));
}

struct FakeElement final : AXElementObject {
    explicit FakeElement(int id) : id(id) {}
    bool sameElement(const AXElementObject& other) const override {
        auto* theirs = dynamic_cast<const FakeElement*>(&other);
        return theirs && theirs->id == id;
    }
    int id;
};

/// A focused element with a selection, with scripted failures.
struct FakeAX final : AXReading, AXWriting {
    std::optional<AXElement> element = std::make_shared<FakeElement>(1);
    std::optional<std::string> selection;
    std::optional<QRectF> bounds;
    std::optional<AXFieldSignature> signature;
    std::optional<CaptureError> readError;
    std::optional<CaptureError> writeError;
    std::optional<TextRange> range;
    bool rangeFails = false;
    bool acceptsWrite = true;
    bool acceptsRange = true;
    TextOffsetUnit unit = TextOffsetUnit::utf16CodeUnits;
    std::vector<std::string> written;
    std::vector<TextRange> selectedRanges;

    template <class T>
    Result<T, CaptureError> read(T value) {
        if (readError) return Failure{*readError};
        return value;
    }
    Result<std::optional<AXElement>, CaptureError> focusedElement() override { return read(element); }
    Result<std::optional<std::string>, CaptureError> selectedText(const std::optional<AXElement>& e) override {
        return read(e ? selection : std::nullopt);
    }
    Result<std::optional<QRectF>, CaptureError> selectionBounds(const std::optional<AXElement>&) override {
        return read(bounds);
    }
    Result<std::optional<AXFieldSignature>, CaptureError> fieldSignature(const std::optional<AXElement>& e) override {
        return read(e ? signature : std::nullopt);
    }
    Result<bool, CaptureError> setSelectedText(const std::string& text, const AXElement&) override {
        if (writeError) return Failure{*writeError};
        if (acceptsWrite) written.push_back(text);
        return acceptsWrite;
    }
    Result<std::optional<TextRange>, CaptureError> selectedRange(const AXElement&) override {
        if (rangeFails) return Failure{CaptureError::systemFailure("range")};
        return range;
    }
    Result<bool, CaptureError> setSelectedRange(long location, long length, const AXElement&) override {
        selectedRanges.push_back({location, length});
        return acceptsRange;
    }
    TextOffsetUnit offsetUnit(const AXElement&) override { return unit; }
};

/// A clipboard of items; `paste()` of the fake synthesizer counts as the target's fetch.
struct FakeBoard final : Pasteboard {
    std::vector<PasteboardItem> items;
    long changes = 0;
    bool temporaryMarked = false;

    /// The owner of the user's clipboard does not answer: reads fail until something is written.
    bool ownerSilent = false;

    QCoro::Task<PasteboardRead<std::vector<PasteboardItem>>> readItems() override {
        if (ownerSilent) co_return Failure{PasteboardReadError::ownerDidNotAnswer};
        co_return items;
    }
    void clear() override {
        ownerSilent = false;
        items.clear();
        ++changes;
    }
    void writeItems(const std::vector<PasteboardItem>& newItems) override {
        put(newItems);
        note("clipboard restored");
    }
    long changeCount() const override { return changes; }
    QCoro::Task<PasteboardRead<std::optional<std::string>>> plainText() override {
        if (ownerSilent) co_return Failure{PasteboardReadError::ownerDidNotAnswer};
        for (const auto& item : items) {
            for (const auto& [type, bytes] : item) {
                if (type == "text/plain") co_return std::optional<std::string>{bytes.toStdString()};
            }
        }
        co_return std::optional<std::string>{};
    }
    void setText(const std::string& text) override {
        put({{{"text/plain", QByteArray::fromStdString(text)}}});
    }
    void setTemporaryText(const std::string& text) override {
        setText(text);
        temporaryMarked = true;
        note("rewrite on the clipboard");
    }
    /// The target fetches a paste asynchronously: it shows up from the second check on.
    long textRequestCount() const override {
        if (fetchPending && checksBeforeFetch-- == 0) {
            fetchPending = false;
            ++requests;
            note("target fetched");
        }
        return requests;
    }
    mutable long requests = 0;
    mutable bool fetchPending = false;
    mutable int checksBeforeFetch = 0;
    /// Where the clipboard's changes and the target's fetches are noted, when set.
    std::vector<std::string>* events = nullptr;

private:
    void put(const std::vector<PasteboardItem>& newItems) {
        ownerSilent = false;
        items = newItems;
        ++changes;
    }
    void note(const char* event) const {
        if (events) events->push_back(event);
    }
};

/// Like the XTest synthesizer, it asks the target whether its focus is a terminal before a
/// keystroke, except for a paste right after prepareToPaste().
struct FakeSynthesizer final : KeystrokeSynthesizing {
    FakeBoard* board = nullptr;
    std::optional<std::string> copies;  // what the target puts on the clipboard for Ctrl+C
    std::optional<std::vector<PasteboardItem>> copiesItems;
    bool targetFetchesPaste = true;
    std::optional<CaptureError> error;
    std::optional<CaptureError> prepareError;
    std::vector<std::string> sent;
    bool prepared = false;
    /// Where the questions to the target and the keystrokes are noted, when set.
    std::vector<std::string>* events = nullptr;

    void note(const char* event) {
        if (events) events->push_back(event);
    }
    QCoro::Task<Result<Ok, CaptureError>> prepareToPaste() override {
        note("asked: terminal?");
        if (prepareError) co_return Failure{*prepareError};
        prepared = true;
        co_return Ok{};
    }
    QCoro::Task<Result<Ok, CaptureError>> key(std::string name) {
        if (!(name == "paste" && std::exchange(prepared, false))) note("asked: terminal?");
        note(name == "paste" ? "paste" : "key");
        sent.push_back(name);
        if (error) co_return Failure{*error};
        if (name == "copy" && copies && board) board->setText(*copies);
        if (name == "copy" && copiesItems && board) board->writeItems(*copiesItems);
        if (name == "paste" && targetFetchesPaste && board) {
            board->fetchPending = true;
            board->checksBeforeFetch = 1;
        }
        co_return Ok{};
    }
    QCoro::Task<Result<Ok, CaptureError>> copy() override { return key("copy"); }
    QCoro::Task<Result<Ok, CaptureError>> paste() override { return key("paste"); }
    QCoro::Task<Result<Ok, CaptureError>> undo() override { return key("undo"); }
};

/// Sleeps that return at once and are recorded.
struct RecordingSleep {
    std::shared_ptr<std::vector<double>> slept = std::make_shared<std::vector<double>>();
    AsyncSleep function() const {
        auto log = slept;
        return [log](double seconds) -> QCoro::Task<> {
            log->push_back(seconds);
            co_return;
        };
    }
};

/// Sleeps that wait for the test to advance a virtual clock.
class ManualClock {
public:
    struct Awaiter {
        ManualClock* clock;
        double deadline;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> handle) { clock->waiting_.emplace(deadline, handle); }
        void await_resume() const {}
    };

    AsyncSleep function() {
        return [this](double seconds) -> QCoro::Task<> { co_await Awaiter{this, now_ + seconds}; };
    }
    void advance(double seconds) {
        now_ += seconds;
        while (!waiting_.empty() && waiting_.begin()->first <= now_ + 1e-9) {
            auto handle = waiting_.begin()->second;
            waiting_.erase(waiting_.begin());
            handle.resume();
        }
    }
    double now() const { return now_; }

private:
    double now_ = 0;
    std::multimap<double, std::coroutine_handle<>> waiting_;
};

}  // namespace tone::test
