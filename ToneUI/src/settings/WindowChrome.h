#pragma once
// The settings window's look: a sidebar column in its own shade running the full height, rows
// with a rounded selection, and over the detail column a toolbar band in the content's own
// colour that carries the section's title; a hairline under the band appears only while the
// pane is scrolled under it.

#include <QPointer>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QWidget>

class QAbstractScrollArea;
class QFrame;
class QLabel;

namespace tone::chrome {

/// Height of the toolbar band, and the top inset of the sidebar's first heading.
inline constexpr int toolbarHeight = 52;
inline constexpr int rowHeight = 28;
inline constexpr int headingHeight = 28;
/// The selection's distance from the sidebar's edges, its corner radius and the icon's side.
inline constexpr int selectionInset = 10;
inline constexpr double selectionRadius = 5;
inline constexpr int iconSize = 16;
/// Left margin of the band's title, the panes' own left margin.
inline constexpr int titleInset = 20;

/// The sidebar's shade: the window colour a little darker.
QColor sidebarColor(const QPalette& palette);
/// The hairline between the columns and under the band.
QColor separatorColor(const QPalette& palette);
/// The contrast ratio of two opaque colours as the web's accessibility guidelines define it,
/// from 1 (the same luminance) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
/// Small text needs at least this ratio against its background to read easily.
inline constexpr double minimumTextContrast = 4.5;
/// The sidebar's group headings: the text colour eased toward the sidebar's shade (its
/// palette's window colour), as far as the headings still read at the minimum text contrast.
QColor headingColor(const QPalette& sidebarPalette);

/// Draws the sidebar's group headings and section rows. The selection is the accent colour
/// with light text while the sidebar has the focus in the active window, a light grey with
/// ordinary text otherwise.
class SidebarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintHeading(QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const;
};

/// The two columns side by side with a hairline between them that can be dragged; each
/// column's minimum and maximum width bound the drag.
class ColumnSplitter : public QSplitter {
public:
    explicit ColumnSplitter(QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};

/// The band over the detail column: the title, and the hairline shown while the watched
/// pane is scrolled away from its top.
class ToolbarBand : public QWidget {
public:
    explicit ToolbarBand(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QLabel* title() const { return title_; }
    /// Follows `pane`'s vertical scrolling; none (or a pane at its top) hides the hairline.
    void watch(QAbstractScrollArea* pane);
    bool showsSeparator() const;

private:
    void updateSeparator();

    QLabel* title_;
    QFrame* separator_;
    QPointer<QAbstractScrollArea> watched_;
    QMetaObject::Connection watching_;
};

}  // namespace tone::chrome
