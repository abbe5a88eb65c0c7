/*
 * Paints the settings window's sidebar rows, column divider and title band by hand, in shades
 * derived from the palette in use. The window colour, moved by different amounts toward its text
 * colour, gives the sidebar, the hairlines and the headings. The delegate tells a heading from a
 * section row by the item's selectable flag, and both the row's height and its drawing rest on
 * that test. The band follows one scroll area at a time: watch hooks its scroll bar, and
 * updateSeparator turns the bar's value into the line's visibility.
 */
#include "WindowChrome.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSplitterHandle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tone::chrome {

namespace {

// Moves each channel in a straight line: amount 0 gives base, 1 gives toward. Alpha is not carried
// over, so the result is opaque. White toward black by 0.04 gives 0.96 per channel, about 245 of
// 255; in a dark palette the same step lightens.
QColor mix(const QColor& base, const QColor& toward, double amount) {
    return QColor::fromRgbF(
        static_cast<float>(base.redF() + (toward.redF() - base.redF()) * amount),
        static_cast<float>(base.greenF() + (toward.greenF() - base.greenF()) * amount),
        static_cast<float>(base.blueF() + (toward.blueF() - base.blueF()) * amount));
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

QColor sidebarColor(const QPalette& palette) {
    return mix(palette.color(QPalette::Window), palette.color(QPalette::WindowText), 0.04);
}

QColor separatorColor(const QPalette& palette) {
    return mix(palette.color(QPalette::Window), palette.color(QPalette::WindowText), 0.14);
}

namespace {

// Relative luminance: each sRGB channel is first made linear, then weighted, green counting the
// most. The weights sum to 1, so white gives 1 and black 0.
double luminance(const QColor& color) {
    auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Tries blends from half-way up in steps of 0.02 and takes the first that reaches the minimum.
// Black on white gives 3.98 at 0.50, 4.27 at 0.52 and 4.59 at 0.54, so 0.54 wins. Where no blend
// passes, the plain text colour is returned, whatever its own contrast.
QColor headingColor(const QPalette& sidebarPalette) {
    const QColor shade = sidebarPalette.color(QPalette::Window);
    const QColor text = sidebarPalette.color(QPalette::WindowText);
    // Half-way is the quiet look the headings aim for; a pale palette takes them darker.
    for (double amount = 0.5; amount < 1.0; amount += 0.02) {
        const QColor color = mix(shade, text, amount);
        if (contrastRatio(color, shade) >= minimumTextContrast) return color;
    }
    return text;
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const bool heading = !(index.flags() & Qt::ItemIsSelectable);
    return {option.rect.width(), heading ? headingHeight : rowHeight};
}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    if (!(index.flags() & Qt::ItemIsSelectable)) {
        paintHeading(painter, option, index);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option.state & QStyle::State_Selected;
    // The focus state marks the view's current item, which may differ from the selected one, so
    // the widget's own focus counts too.
    const bool emphasized =
        selected && (option.state & QStyle::State_Active) &&
        (option.state & QStyle::State_HasFocus || (option.widget && option.widget->hasFocus()));
    const QRectF plate = QRectF(option.rect).adjusted(selectionInset, 1, -selectionInset, -1);
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(plate, selectionRadius, selectionRadius);
        painter->fillPath(path, emphasized
                                    ? option.palette.color(QPalette::Highlight)
                                    : withAlpha(option.palette.color(QPalette::WindowText), 0.1));
    }
    const int left = option.rect.left() + selectionInset + 8;
    // QRect's centre rounds down, which the added 1 makes up for: in a 28-pixel row starting at 0
    // the centre is 13, so the icon starts at 6 and leaves 6 pixels above and below.
    const QRect iconRect(left, option.rect.center().y() - iconSize / 2 + 1, iconSize, iconSize);
    const auto icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    if (emphasized) {
        // The accent plate takes the icon's own tint away: it is drawn in the text's colour.
        QPixmap pixmap = icon.pixmap(iconRect.size(), painter->device()->devicePixelRatioF());
        QPainter tint(&pixmap);
        // SourceIn keeps the pixmap's alpha and replaces its colour, so the fill takes the icon's
        // shape.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), option.palette.color(QPalette::HighlightedText));
        tint.end();
        painter->drawPixmap(iconRect, pixmap);
    } else {
        icon.paint(painter, iconRect);
    }
    // QRect's right edge is its last pixel, so the 7 leaves a gap of 6. For a row 200 wide from 0,
    // the icon ends at 33 and the text runs from 40 to 180.
    const QRect textRect(iconRect.right() + 7, option.rect.top(),
                         option.rect.right() - selectionInset - 8 - iconRect.right() - 7,
                         option.rect.height());
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(emphasized ? QPalette::HighlightedText : QPalette::WindowText));
    painter->drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width()));
    painter->restore();
}

void SidebarDelegate::paintHeading(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    painter->save();
    QFont font = option.font;
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    font.setWeight(QFont::DemiBold);
    painter->setFont(font);
    // A heading is not a selectable row, so its item is disabled and the view hands over the
    // palette's disabled colours, pale grey in most themes: the headings take the colours
    // of the window's own state instead.
    QPalette palette = option.palette;
    palette.setCurrentColorGroup(option.state & QStyle::State_Active ? QPalette::Active
                                                                     : QPalette::Inactive);
    painter->setPen(headingColor(palette));
    // The heading sits low in its row, close to the rows it heads.
    const QRect textRect = option.rect.adjusted(selectionInset + 8, 0, -selectionInset, -5);
    painter->drawText(textRect, Qt::AlignBottom | Qt::AlignLeft | Qt::TextSingleLine,
                      index.data().toString());
    painter->restore();
}

namespace {

class Divider : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    // Looks the colour up at each paint, so the line follows a changed palette.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), separatorColor(palette()));
    }
};

}  // namespace

ColumnSplitter::ColumnSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setHandleWidth(1);
    // A drag stops at a column's minimum width instead of folding the column away.
    setChildrenCollapsible(false);
}

QSplitterHandle* ColumnSplitter::createHandle() {
    return new Divider(orientation(), this);
}

ToolbarBand::ToolbarBand(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    title_ = new QLabel;
    title_->setTextFormat(Qt::PlainText);
    QFont font = title_->font();
    font.setPointSizeF(font.pointSizeF() * 15.0 / 13.0);
    font.setWeight(QFont::Bold);
    title_->setFont(font);
    title_->setContentsMargins(titleInset, 0, titleInset, 0);
    title_->setFixedHeight(toolbarHeight - 1);
    layout->addWidget(title_);
    separator_ = new QFrame;
    separator_->setFixedHeight(1);
    separator_->setAutoFillBackground(true);
    QPalette linePalette = separator_->palette();
    linePalette.setColor(QPalette::Window, separatorColor(palette()));
    separator_->setPalette(linePalette);
    // The line keeps its place while hidden, so the content never jumps by a pixel.
    QSizePolicy keep = separator_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    separator_->setSizePolicy(keep);
    separator_->hide();
    layout->addWidget(separator_);
    setFixedHeight(toolbarHeight);
}

void ToolbarBand::setTitle(const QString& title) {
    title_->setText(title);
}

// Dropping the old connection first keeps one pane in charge; on the first call there is none to
// drop, which Qt allows. The closing update matters because a new pane may already be scrolled and
// would send no signal until it moves.
void ToolbarBand::watch(QAbstractScrollArea* pane) {
    disconnect(watching_);
    watched_ = pane;
    if (pane != nullptr)
        watching_ = connect(pane->verticalScrollBar(), &QScrollBar::valueChanged, this,
                            &ToolbarBand::updateSeparator);
    updateSeparator();
}

// Asks whether the line would show if the band did, so the answer holds while the window is still
// hidden.
bool ToolbarBand::showsSeparator() const {
    return separator_->isVisibleTo(this);
}

// The guarded pointer turns null when the pane is destroyed, so a pane that is gone counts as
// none.
void ToolbarBand::updateSeparator() {
    separator_->setVisible(watched_ != nullptr && watched_->verticalScrollBar()->value() > 0);
}

}  // namespace tone::chrome
