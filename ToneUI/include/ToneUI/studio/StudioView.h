#pragma once
// The studio panel's content: one column of the header with the original's tone gauge, the
// choice row (addressee, tone, target language), the conversation strip, the result section
// (heading, draft editor or error line) and the action bar. It shows the model and calls its
// operations; the controller's five callbacks do everything else. Escape closes; Ctrl+C,
// Ctrl+R and Ctrl+Return are Copy, Refresh and Replace text.

#include "ToneCore/Role.h"
#include "ToneCore/Tone.h"
#include "ToneUI/studio/StudioModel.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tone {

class LanguageSearchList;

/// The lists the rows offer, fixed for one studio.
struct StudioViewLists {
    std::vector<Role> roles;
    std::vector<RoleID> favoriteRoleIDs;
    std::vector<Tone> tones;
    std::vector<LanguageCode> languages;
    std::vector<LanguageCode> systemLanguages;
};

/// The controller's operations; each holds the controller weakly.
struct StudioViewActions {
    std::function<void()> onReplace;
    std::function<void()> onCopy;
    std::function<void()> onClose;
    std::function<void()> onCollapse;
    std::function<void()> onManageLanguages;
};

class StudioView : public QWidget {
public:
    static constexpr QSize defaultSize{640, 340};
    static constexpr QSize minimumSize{520, 260};

    StudioView(std::shared_ptr<StudioModel> model, StudioViewLists lists, bool canReplace,
               StudioViewActions actions, QWidget* parent = nullptr);
    ~StudioView() override;

    const std::shared_ptr<StudioModel>& model() const { return model_; }
    bool copied() const { return copied_; }

    /// The pieces, for tests and pictures.
    struct Parts {
        QLabel* verdict = nullptr;
        QWidget* gauge = nullptr;
        QPushButton* anyone = nullptr;
        std::vector<QPushButton*> roleButtons;
        QToolButton* roleMenu = nullptr;
        QComboBox* tonePicker = nullptr;
        QPushButton* noTranslation = nullptr;
        std::vector<QPushButton*> languageButtons;
        QPushButton* moreLanguages = nullptr;
        QWidget* strip = nullptr;
        QLabel* stripTitle = nullptr;
        QLabel* stripText = nullptr;
        QToolButton* dropContext = nullptr;
        QWidget* spinner = nullptr;
        QWidget* stepper = nullptr;
        QToolButton* back = nullptr;
        QLabel* stepLabel = nullptr;
        QToolButton* forward = nullptr;
        QLabel* editedNote = nullptr;
        QPlainTextEdit* editor = nullptr;
        QWidget* errorLine = nullptr;
        QLabel* errorMessage = nullptr;
        QLabel* errorSuggestion = nullptr;
        QPushButton* copy = nullptr;
        QLabel* copiedMark = nullptr;
        QPushButton* collapse = nullptr;
        QPushButton* refresh = nullptr;
        QPushButton* replace = nullptr;
    };
    const Parts& parts() const { return parts_; }
    /// The language search while it is open.
    LanguageSearchList* languageSearch() const;

private:
    class Private;
    std::shared_ptr<StudioModel> model_;
    bool copied_ = false;
    Parts parts_;
    std::unique_ptr<Private> d_;
    friend class Private;
};

}  // namespace tone
