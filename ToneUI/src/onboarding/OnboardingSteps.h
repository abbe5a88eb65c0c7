#pragma once
// The four step views of the first-run window. Each reads the model when it syncs and changes
// it only through the model's operations; text fields keep their focus across syncs.

#include "ToneUI/onboarding/OnboardingModel.h"
#include "ToneUI/onboarding/OnboardingView.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <stop_token>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tone::onboarding {

/// Fonts and colours shared by the steps.
QFont titleFont(const QWidget* widget);
QFont calloutFont(const QWidget* widget);
QLabel* makeLabel(const QString& text, QWidget* parent, bool wrap = true);
void makeSecondary(QLabel* label);
void makeColoured(QLabel* label, const QColor& colour);
/// Lays right-to-left text out from the right.
void setDirectionFromText(QLabel* label);

class StepWidget : public QWidget {
    Q_OBJECT
public:
    StepWidget(std::shared_ptr<OnboardingModel> model, QWidget* parent)
        : QWidget(parent), model_(std::move(model)) {}
    virtual void sync() = 0;

protected:
    std::shared_ptr<OnboardingModel> model_;
};

class AccessStep final : public StepWidget {
    Q_OBJECT
public:
    AccessStep(std::shared_ptr<OnboardingModel> model, OnboardingAccess access, QWidget* parent);
    void sync() override;

private:
    void turnOn();

    OnboardingAccess access_;
    QLabel* icon_;
    QLabel* title_;
    QWidget* requestRow_;
};

/// A line edit that keeps Return to itself, so it never reaches the window's default button.
class ReturnKeepingLineEdit final : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class EngineStep final : public StepWidget {
    Q_OBJECT
public:
    EngineStep(std::shared_ptr<OnboardingModel> model, QWidget* parent);
    ~EngineStep() override;
    void sync() override;

    QLineEdit* pathField() const { return pathField_; }
    QLineEdit* keyField() const { return keyField_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuildRows();
    QString rowsKey() const;

    QLabel* note_;
    QVBoxLayout* rows_;
    QList<QWidget*> rowWidgets_;
    QString builtKey_;
    QWidget* pathHolder_;
    ReturnKeepingLineEdit* pathField_;
    QWidget* keyHolder_;
    QPushButton* vendorButtons_[2];
    QLineEdit* keyField_;
    QLabel* keyError_;
    std::stop_source appearance_;
};

class CheckStep final : public StepWidget {
    Q_OBJECT
public:
    CheckStep(std::shared_ptr<OnboardingModel> model, QWidget* parent);
    void sync() override;

private:
    QVBoxLayout* layout_;
    QPointer<QWidget> block_;
    CheckState shown_;
    bool builtOnce_ = false;
};

class GestureStep final : public StepWidget {
    Q_OBJECT
public:
    GestureStep(std::shared_ptr<OnboardingModel> model, QWidget* parent);
    void sync() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* stillOnApple_;
    QCheckBox* launchAtLogin_;
    QLabel* launchError_;
    QWidget* done_;
};

}  // namespace tone::onboarding
