#pragma once
// Small builders shared by the settings panes: a grouped form of titled sections, notes in the
// secondary, warning and failure colours, switches and icons from the bundled SVGs. Every label
// that can carry outside text is plain text, never rich text.

#include "ToneUI/settings/SettingsSection.h"

#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>

namespace tone::formkit {

enum class NoteStyle { secondary, warning, failure, plain };

/// A scrolling page with a column of sections; add to `column()`.
class FormPage : public QScrollArea {
public:
    explicit FormPage(QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    /// A titled (or untitled) group box in the column; returns its layout.
    QVBoxLayout* addSection(const QString& title = {});
    /// Ends the column with a stretch so sections sit at the top.
    void finish();

private:
    QVBoxLayout* column_;
};

QLabel* note(const QString& text, NoteStyle style = NoteStyle::secondary,
             QWidget* parent = nullptr);
void setNote(QLabel* label, const QString& text, NoteStyle style);
QString qs(std::string_view text);
/// A bundled icon, ":/settings/icons/<name>.svg", drawn in `color` when it is valid.
QIcon icon(std::string_view name, const QColor& color = {});
QColor tintColor(SectionTint tint, const QPalette& palette);
/// An icon-only flat button with an accessible name.
QToolButton* iconButton(std::string_view iconName, const QString& accessibleName,
                        QWidget* parent = nullptr);
/// A row of widgets with a trailing stretch.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch = true);
/// Empties a layout that is rebuilt: its widgets and nested layouts are released.
void clearLayout(QLayout* layout);

}  // namespace tone::formkit
