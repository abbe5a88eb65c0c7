#pragma once
// The studio view's builders and the bindings from the model's signals to the widgets.

#include "StudioWidgets.h"
#include "ToneUI/settings/LanguageSearchList.h"
#include "ToneUI/studio/StudioView.h"

#include <QPointer>

class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace tone {

class StudioView::Private {
public:
    Private(StudioView* view, StudioViewLists lists, bool canReplace, StudioViewActions actions);

    // Builders, top to bottom; each returns its section, padded.
    QWidget* buildHeader();
    QWidget* buildChoiceRow();
    QWidget* buildStrip();
    QWidget* buildResult();
    QWidget* buildActionBar();
    void installShortcuts();

    // Bindings: each reads the model and redraws one piece.
    void showRisk();
    void showRoles();
    void showTone();
    void showLanguages();
    void showStrip();
    void showHeading();
    void showDraft();
    void showActions();

    void pickTone(int index);
    void openLanguageSearch();
    void copy();
    /// Runs a model operation in its own task; the task holds the model.
    static void detach(QCoro::Task<> task);

    StudioView* view;
    StudioModel& model;
    StudioViewLists lists;
    bool canReplace;
    StudioViewActions actions;
    Parts& parts;

    studio::GaugeBar* gaugeBar = nullptr;
    QWidget* gaugeBox = nullptr;
    QHBoxLayout* roleRow = nullptr;
    QHBoxLayout* languageRow = nullptr;
    QWidget* languageControl = nullptr;
    QWidget* stripDivider = nullptr;
    QStackedWidget* resultStack = nullptr;
    studio::DraftFrame* draftFrame = nullptr;
    QPointer<LanguageSearchList> search;
    /// Set while the view writes the model's draft into the editor.
    bool writingDraft = false;
};

/// A one-point horizontal divider.
QWidget* makeDivider(QWidget* parent);
/// Marks a bordered button as the chosen one of its row (accent tint) or not.
void setTinted(QAbstractButton* button, bool tinted);

}  // namespace tone
