#pragma once
// The lion's state machine: what it shows beside the selection, and what every event and
// click changes. It touches no window, engine or application; settings and readiness are
// read through function fields at the moment of use, and clicks return what to do.

#include "ToneAnalysis/ToneVerdict.h"
#include "ToneEngine/ProviderReadiness.h"
#include "ToneEngine/TransformError.h"
#include "ToneUI/lion/Geometry.h"
#include "ToneUI/lion/LionMenu.h"
#include "ToneUI/lion/LionState.h"
#include "ToneUI/lion/Receipts.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tone {

/// Bound to the main thread.
class LionModel : public QObject {
    Q_OBJECT
public:
    using IsEnabled = std::function<bool()>;
    using Rows = std::function<std::vector<LionMenuRow>()>;
    using FavoriteLanguages = std::function<std::vector<LanguageCode>()>;
    using OpensStudioDirectly = std::function<bool()>;
    using RememberStudioMode = std::function<void(bool)>;
    using Readiness = std::function<ProviderReadiness()>;

    LionModel(IsEnabled isEnabled, Rows rows, FavoriteLanguages favoriteLanguages,
              OpensStudioDirectly opensStudioDirectly, RememberStudioMode rememberStudioMode,
              Readiness readiness, QObject* parent = nullptr);

    const LionState& state() const { return state_; }
    /// The current selection as reported (not trimmed).
    const std::string& selectionText() const { return selectionText_; }

    /// A new selection after the shell's filter (a blocked one arrives as ""). With the lion
    /// switched off it stays hidden but keeps the text.
    void update(const std::string& selectionText);
    /// Opens the menu from any state; the opening when there is selected text. `text` is a
    /// fresher reading of the selection (the shortcut's own) that replaces the reported one
    /// when it is not blank.
    std::optional<MenuOpening> openMenu(const std::optional<std::string>& text = std::nullopt);
    /// The tone meter's verdict, taken only by an open menu on the same text.
    void setRisk(const ToneVerdict& verdict, const std::string& text);
    void beginWorking(const Tone& tone);
    /// Only while working: a rewrite that ends after the lion was dismissed changes nothing.
    void finish(ReceiptState receipt);
    void fail(const TransformError& error);
    void showReceipt(ReceiptState receipt);
    void hide();
    /// A mouse-down in the panel (origin at its top-left corner, y downward).
    std::optional<LionClick> click(Point point);

Q_SIGNALS:
    void stateChanged();
    void selectionTextChanged();

private:
    void setState(LionState state);
    void setSelectionText(std::string text);
    bool isBusy() const;
    std::optional<LionClick> clickMenu(const LionState::Menu& menu, Point point);

    LionState state_;
    std::string selectionText_;
    IsEnabled isEnabled_;
    Rows rows_;
    FavoriteLanguages favoriteLanguages_;
    OpensStudioDirectly opensStudioDirectly_;
    RememberStudioMode rememberStudioMode_;
    Readiness readiness_;
};

}  // namespace tone
