/*
 * A popup that filters the language catalogue as the user types and reports the chosen language
 * through a callback. Each change of the search text rebuilds both the match vector and the
 * visible rows, which share one order so that a row number can index the vector. A click picks
 * that row, and Return picks the first match. When nothing matches, a message takes the place of
 * the list.
 */
#include "ToneUI/settings/LanguageSearchList.h"

#include "ToneCore/LanguageCatalog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tone {
namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QWidget* languageRow(const LanguageCode& code) {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(1);
    auto* english = new QLabel(qs(code.englishName()));
    english->setTextFormat(Qt::PlainText);
    layout->addWidget(english);
    // A language whose two names are equal gets a single line.
    if (code.nativeName() != code.englishName()) {
        auto* native = new QLabel(qs(code.nativeName()));
        native->setTextFormat(Qt::PlainText);
        QFont small = native->font();
        // Scales the label's own font, so 10 points become 8.5.
        small.setPointSizeF(small.pointSizeF() * 0.85);
        native->setFont(small);
        QPalette palette = native->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        native->setPalette(palette);
        layout->addWidget(native);
    }
    return row;
}

}  // namespace

LanguageSearchList::LanguageSearchList(std::vector<LanguageCode> excluding,
                                       std::vector<LanguageCode> preferring,
                                       std::function<void()> onManage, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      excluding_(std::move(excluding)),
      preferring_(std::move(preferring)),
      onManage_(std::move(onManage)) {
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(width, height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    search_ = new QLineEdit;
    search_->setPlaceholderText("Search languages");
    auto* searchBox = new QWidget;
    auto* searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(10, 10, 10, 10);
    searchLayout->addWidget(search_);
    layout->addWidget(searchBox);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    list_ = new QListWidget;
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(list_, 1);
    // Has the same stretch as the list. One of the two is hidden at a time, so the visible one
    // fills the space.
    noMatch_ = new QLabel;
    noMatch_->setTextFormat(Qt::PlainText);
    noMatch_->setWordWrap(true);
    noMatch_->setAlignment(Qt::AlignCenter);
    noMatch_->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(noMatch_, 1);
    // The divider and the button exist just when a callback was given, so the click handler can
    // call it unchecked.
    if (onManage_) {
        auto* divider2 = new QFrame;
        divider2->setFrameShape(QFrame::HLine);
        layout->addWidget(divider2);
        manage_ = new QPushButton("Manage my languages…");
        manage_->setFlat(true);
        manage_->setStyleSheet("text-align: left; padding: 6px 10px;");
        connect(manage_, &QPushButton::clicked, this, [this] { onManage_(); });
        layout->addWidget(manage_);
    }
    connect(search_, &QLineEdit::textChanged, this, &LanguageSearchList::rebuild);
    connect(search_, &QLineEdit::returnPressed, this, &LanguageSearchList::submit);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // row() gives -1 for an item it does not know; as an unsigned value that is huge, so the
        // bounds check rejects it.
        const auto index = static_cast<std::size_t>(list_->row(item));
        if (index < matches_.size() && onPick) onPick(matches_[index]);
    });
    // Fills the list for the still empty search text, since no textChanged signal has fired yet.
    rebuild();
}

// Matches and rows must be replaced together, because the click handler relies on row i showing
// matches_[i].
void LanguageSearchList::rebuild() {
    matches_ = LanguageCatalog::search(search_->text().toStdString(), excluding_, preferring_);
    list_->clear();
    for (const LanguageCode& code : matches_) {
        auto* item = new QListWidgetItem(list_);
        QWidget* row = languageRow(code);
        // The item does not take its size from the widget placed on it; without the hint, two-line
        // rows could be cut off.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
    noMatch_->setText("No language matches “" + search_->text() + "”.");
    list_->setVisible(!matches_.empty());
    noMatch_->setVisible(matches_.empty());
}

void LanguageSearchList::submit() {
    // Return on a blank search, spaces included, picks nothing even though the list may hold
    // matches; otherwise a stray key press would choose the first language.
    if (search_->text().trimmed().isEmpty()) return;
    if (!matches_.empty() && onPick) onPick(matches_.front());
}

void LanguageSearchList::popUpBelow(QWidget* anchor) {
    // The popup is a top-level window, so the anchor's lower left corner has to be turned into
    // screen coordinates.
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
    // Lets the user type straight away without clicking the search field.
    search_->setFocus();
}

}  // namespace tone
