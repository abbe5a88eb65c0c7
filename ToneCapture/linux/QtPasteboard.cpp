// The X11 clipboard through QClipboard. Content we put there lives only while our event loop
// runs: the strategies never block it while we own the clipboard.

#include "ToneCapture/Pasteboard.h"
#include "ToneCapture/PasteboardStrategies.h"

#include "X11SelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QPointer>

namespace tone {

namespace {

// X11 selection bookkeeping targets and Qt's own internal formats are not content.
bool isKeptFormat(const QString& format) {
    static const QStringList protocolTargets{"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE"};
    return !protocolTargets.contains(format) && !format.startsWith(QLatin1String("application/x-qt-"));
}

// What the board and the data it put on the clipboard share: the clipboard may keep our data
// (and answer other applications from it) after the board is gone.
struct Counters {
    long requests = 0;
    bool ownRead = false;
};

// Counts the fetches of our text by other applications: on X11 a paste asks the owner for
// the data, which Qt answers from the QMimeData.
class TrackingMimeData final : public QMimeData {
public:
    explicit TrackingMimeData(std::shared_ptr<Counters> counters) : counters_(std::move(counters)) {}

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (!counters_->ownRead && format.startsWith(QLatin1String("text/"))) {
            ++counters_->requests;
        }
        return QMimeData::retrieveData(format, type);
    }

private:
    std::shared_ptr<Counters> counters_;
};

// The text forms an X11 owner may serve, in Qt's order of preference; they can differ in
// their line breaks.
std::vector<std::optional<std::string>> textForms(const QMimeData& data) {
    std::vector<std::optional<std::string>> forms{data.text().toStdString()};
    const QStringList offered = data.formats();
    for (const char* format : {"UTF8_STRING", "text/plain"}) {
        if (offered.contains(QLatin1String(format))) forms.push_back(data.data(QLatin1String(format)).toStdString());
    }
    return forms;
}

class QtPasteboard final : public Pasteboard {
public:
    QtPasteboard(ClipboardReadTimings timings, AsyncSleep sleep)
        : clipboard_(QGuiApplication::clipboard()), reader_(timings, std::move(sleep)) {
        connection_ = QObject::connect(clipboard_, &QClipboard::dataChanged, [this] { ++changes_; });
    }
    ~QtPasteboard() override { QObject::disconnect(connection_); }

    // Another application's content is read without blocking the event loop; our own (and
    // any content outside X11) is read from QClipboard, which then converts nothing.
    QCoro::Task<PasteboardRead<std::vector<PasteboardItem>>> readItems() override {
        if (readsFromOwner()) co_return co_await reader_.readItems();
        co_return ownItems();
    }

    QCoro::Task<PasteboardRead<std::optional<std::string>>> plainText() override {
        if (readsFromOwner()) co_return co_await reader_.plainText();
        co_return ownText();
    }

    std::vector<PasteboardItem> ownItems() {
        const OwnRead guard(*counters_);
        const QMimeData* data = clipboard_->mimeData(QClipboard::Clipboard);
        if (data == nullptr) return {};
        PasteboardItem item;
        for (const QString& format : data->formats()) {
            if (isKeptFormat(format)) {
                item.emplace_back(format.toStdString(), data->data(format));
            }
        }
        if (item.empty()) return {};
        return {item};
    }

    void clear() override { clipboard_->clear(QClipboard::Clipboard); }

    void writeItems(const std::vector<PasteboardItem>& items) override {
        if (items.empty()) return;
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : items.front()) {
            data->setData(QString::fromStdString(format), bytes);
        }
        clipboard_->setMimeData(data, QClipboard::Clipboard);
    }

    long changeCount() const override { return changes_; }

    std::optional<std::string> ownText() {
        const OwnRead guard(*counters_);
        const QMimeData* data = clipboard_->mimeData(QClipboard::Clipboard);
        if (data == nullptr || !data->hasText()) return std::nullopt;
        return preferredTextForm(textForms(*data));
    }

    void setText(const std::string& text) override {
        auto* data = new QMimeData;
        data->setText(QString::fromStdString(text));
        clipboard_->setMimeData(data, QClipboard::Clipboard);
    }

    void setTemporaryText(const std::string& text) override {
        auto* data = new TrackingMimeData(counters_);
        data->setText(QString::fromStdString(text));
        // Clipboard managers (Klipper and others that honour the hint) do not keep it.
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
        clipboard_->setMimeData(data, QClipboard::Clipboard);
    }

    long textRequestCount() const override { return counters_->requests; }

private:
    bool readsFromOwner() const { return reader_.available() && !clipboard_->ownsClipboard(); }

    struct OwnRead {
        explicit OwnRead(Counters& counters) : counters_(counters) { counters_.ownRead = true; }
        ~OwnRead() { counters_.ownRead = false; }
        Counters& counters_;
    };

    QClipboard* clipboard_;
    X11SelectionReader reader_;
    QMetaObject::Connection connection_;
    long changes_ = 0;
    std::shared_ptr<Counters> counters_ = std::make_shared<Counters>();
};

}  // namespace

std::shared_ptr<Pasteboard> makeClipboardPasteboard(ClipboardReadTimings timings, AsyncSleep sleep) {
    return std::make_shared<QtPasteboard>(timings, std::move(sleep));
}

}  // namespace tone
