#pragma once
// The eight panes of the settings window. Each binds widgets to the window's model: switches
// react to `clicked` and pickers to `activated`, so a refresh from the model never writes a
// setting; `refresh()` re-reads everything the pane shows.

#include "ToneUI/settings/SettingsModel.h"
#include "settings/FormKit.h"
#include "settings/Reveal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <map>

namespace tone {

class LanguageSearchList;

class GeneralPane : public formkit::FormPage {
public:
    explicit GeneralPane(SettingsModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    void rebuildTones();
    void rebuildLanguages();
    void rebuildRoles();
    void rebuildOwnRoles();
    void showLanguagePicker();
    void updateAddButton();

    SettingsModel& model_;
    QCheckBox* bubble_;
    QVBoxLayout* toneRows_;
    QLabel* toneNotice_;
    QPushButton* addTone_;
    QLabel* toneEmpty_;
    QVBoxLayout* languageRows_;
    QPushButton* addLanguage_;
    QLabel* languageNotice_;
    QLabel* languageEmpty_;
    QVBoxLayout* roleRows_;
    QVBoxLayout* ownRows_;
    QLineEdit* roleName_;
    QPlainTextEdit* roleInstruction_;
    QPushButton* addRole_;
    QCheckBox* launch_;
    QLabel* launchError_;
    QCheckBox* advanced_;
};

class AppsPane : public formkit::FormPage {
public:
    explicit AppsPane(SettingsModel& model, QWidget* parent = nullptr);
    void refresh();
    /// Reads the installed applications again (each time the pane comes into view).
    void reloadInstalled();

private:
    void rebuildMenu();
    QCoro::Task<> chooseOther();

    SettingsModel& model_;
    QListWidget* list_;
    QToolButton* add_;
    QToolButton* remove_;
    std::vector<AppCandidate> installed_;
};

class PrivacyPane : public formkit::FormPage {
public:
    explicit PrivacyPane(SettingsModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    SettingsModel& model_;
    QLabel* meterLabel_;
    QComboBox* meter_;
    QLabel* meterNote_;
    QCheckBox* historyOn_;
    QLineEdit* limit_;
    QSpinBox* stepper_;
    formkit::Reveal* badge_;
    QLabel* historyError_;
    formkit::Reveal* historyErrorReveal_;
};

class ProviderPane : public formkit::FormPage {
public:
    explicit ProviderPane(SettingsModel& model, QWidget* parent = nullptr);
    void refresh();
    /// The key field of a vendor, when shown.
    QLineEdit* keyField(CloudVendor vendor) const;

private:
    struct KeyRows {
        QWidget* box;
        QLineEdit* field;
        QLabel* error;
        formkit::Reveal* errorReveal;
    };
    struct AgentRows {
        QWidget* box;
        QLabel* status;
        QLineEdit* path;
    };
    QWidget* makeKeyRows(CloudVendor vendor);
    QWidget* makeAgentRows(CLIVendor vendor);
    void placeSourceSections();
    bool eventFilter(QObject* watched, QEvent* event) override;

    SettingsModel& model_;
    QComboBox* primary_;
    QWidget* banner_;
    QLabel* bannerText_;
    QPushButton* bannerButton_;
    QLabel* route_;
    QWidget* fallbackRow_;
    QComboBox* fallback_;
    QLabel* languageNote_;
    QVBoxLayout* primarySlot_;
    QVBoxLayout* fallbackSlot_;
    std::map<CloudVendor, KeyRows> keys_;
    std::map<CLIVendor, AgentRows> agents_;
};

class ModelsPane : public formkit::FormPage {
public:
    explicit ModelsPane(SettingsModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    QWidget* makeSection(ModelSource source, bool isFallback);

    SettingsModel& model_;
    QVBoxLayout* sections_;
};

class ContextPane : public formkit::FormPage {
public:
    explicit ContextPane(SettingsModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    SettingsModel& model_;
    QCheckBox* enabled_;
    QLabel* explanation_;
    QLabel* note_;
    formkit::Reveal* noteReveal_;
    formkit::Reveal* openSettings_;
    QWidget* pickerRow_;
    QComboBox* picker_;
    QLabel* anthropicOnly_;
};

class DebugPane : public formkit::FormPage {
public:
    explicit DebugPane(SettingsModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    SettingsModel& model_;
    QLabel* accessIcon_;
    QLabel* access_;
    std::map<std::string, QLabel*> values_;
    QWidget* environmentRows_;
    QLabel* resetError_;
    formkit::Reveal* resetErrorReveal_;
    formkit::Reveal* badge_;
};

class AboutPane : public formkit::FormPage {
public:
    explicit AboutPane(SettingsModel& model, QWidget* parent = nullptr);
    void refresh();

private:
    SettingsModel& model_;
    QPushButton* update_;
};

/// The green check mark of a confirmation; its accessible name says what it confirms. It
/// fades in and out with the window's animation.
formkit::Reveal* makeBadge(const QString& accessibleName, const SettingsModel& model);
/// Makes `target` come and go with the window's animation; it starts hidden.
formkit::Reveal* animate(QWidget* target, const SettingsModel& model,
                         formkit::Reveal::Motion motion = formkit::Reveal::Motion::fadeAndSlide);

}  // namespace tone
