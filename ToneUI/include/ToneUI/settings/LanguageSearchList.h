#pragma once
// A searchable picker of languages in a popup: a search field, the matching languages (English
// name, and the native name beneath when it differs), and an optional "Manage my languages…"
// command. It reports a pick through `onPick` and changes nothing itself.

#include "ToneCore/Tone.h"

#include <QFrame>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tone {

class LanguageSearchList : public QFrame {
public:
    static constexpr int width = 260;
    static constexpr int height = 320;

    LanguageSearchList(std::vector<LanguageCode> excluding, std::vector<LanguageCode> preferring,
                       std::function<void()> onManage, QWidget* parent = nullptr);

    std::function<void(const LanguageCode&)> onPick;

    /// Shows as a popup under `anchor` with the search field focused.
    void popUpBelow(QWidget* anchor);
    /// The languages listed now, in order.
    const std::vector<LanguageCode>& matches() const { return matches_; }
    QLineEdit* searchField() const { return search_; }
    QLabel* noMatchLabel() const { return noMatch_; }

private:
    void rebuild();
    void submit();

    std::vector<LanguageCode> excluding_;
    std::vector<LanguageCode> preferring_;
    std::function<void()> onManage_;
    std::vector<LanguageCode> matches_;
    QLineEdit* search_;
    QListWidget* list_;
    QLabel* noMatch_;
    QPushButton* manage_ = nullptr;
};

}  // namespace tone
