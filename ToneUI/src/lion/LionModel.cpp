/*
 * Holds the lion's current state and the text it refers to, and decides which state follows each
 * event. update() moves between hidden, idle and not ready as the selection changes, openMenu()
 * and click() lead on from there, and beginWorking() must come before finish() or fail() can have
 * an effect. Clicks that need work elsewhere are returned as a LionClick for the caller to carry
 * out. All state changes go through setState(), which signals only real ones.
 */
#include "ToneUI/lion/LionModel.h"

#include "ToneCore/Text.h"
#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/MainThread.h"

namespace tone {

LionModel::LionModel(IsEnabled isEnabled, Rows rows, FavoriteLanguages favoriteLanguages,
                     OpensStudioDirectly opensStudioDirectly, RememberStudioMode rememberStudioMode,
                     Readiness readiness, QObject* parent)
    : QObject(parent),
      isEnabled_(std::move(isEnabled)),
      rows_(std::move(rows)),
      favoriteLanguages_(std::move(favoriteLanguages)),
      opensStudioDirectly_(std::move(opensStudioDirectly)),
      rememberStudioMode_(std::move(rememberStudioMode)),
      readiness_(std::move(readiness)) {}

void LionModel::setState(LionState state) {
    TONE_ASSERT_MAIN_THREAD();
    if (state == state_) return;
    // Stored before the signal, so a slot that reads the state sees the new one.
    state_ = std::move(state);
    Q_EMIT stateChanged();
}

void LionModel::setSelectionText(std::string text) {
    if (text == selectionText_) return;
    selectionText_ = std::move(text);
    Q_EMIT selectionTextChanged();
}

// States that a changing selection must not disturb. The explaining pane is not among them, so the
// next update() replaces it.
bool LionModel::isBusy() const {
    return state_.asMenu() || state_.asWorking() || state_.asReceipt() || state_.asFailed();
}

void LionModel::update(const std::string& selectionText) {
    TONE_ASSERT_MAIN_THREAD();
    // The new text is dropped too, so selectionText_ stays the text that the open menu is
    // measuring.
    if (isBusy()) return;
    const bool hasText = !text::trimmed(selectionText).empty();
    // With the badge switched off the text is kept all the same: the shortcut's menu
    // measures it.
    setSelectionText(hasText ? selectionText : "");
    if (!hasText || !isEnabled_()) {
        setState(LionState::hidden());
        return;
    }
    const ProviderReadiness readiness = readiness_();
    // A check still running counts as ready, so the badge does not show a problem before one is
    // known.
    const bool ready = readiness.kind == ProviderReadiness::Kind::checking ||
                       readiness.kind == ProviderReadiness::Kind::ready;
    setState(ready ? LionState::idle() : LionState::notReady(readiness));
}

std::optional<MenuOpening> LionModel::openMenu(const std::optional<std::string>& text) {
    TONE_ASSERT_MAIN_THREAD();
    // Has to be worked out before setState() replaces the state. It is false when a menu, working,
    // receipt or failed state was showing.
    const bool isFirstOpening =
        state_.asNotReady() || state_.asExplaining() || state_.isHidden() || state_.isIdle();
    if (text && !text::trimmed(*text).empty()) setSelectionText(*text);
    const bool hasText = !selectionText_.empty();
    setState(LionState::menu(rows_(), hasText ? RiskState::measuring() : RiskState::unavailable()));
    // The menu is open by now even without text; an empty result only means there is nothing to
    // measure.
    if (!hasText) return std::nullopt;
    return MenuOpening{selectionText_, isFirstOpening};
}

void LionModel::setRisk(const ToneVerdict& verdict, const std::string& text) {
    const auto* menu = state_.asMenu();
    // A verdict may arrive late. It is dropped if the menu has closed or the text has changed, so
    // the gauge never shows the risk of another text.
    if (menu == nullptr || text != selectionText_) return;
    setState(LionState::menu(menu->rows, RiskState::known(verdict)));
}

void LionModel::beginWorking(const Tone& tone) {
    setState(LionState::working(tone));
}

void LionModel::finish(ReceiptState receipt) {
    // If the lion was hidden while the work ran, a late result must not bring it back; fail()
    // keeps the same rule. showReceipt() is the way to show a receipt from any other state.
    if (state_.asWorking()) setState(LionState::receipt(receipt));
}

void LionModel::fail(const TransformError& error) {
    if (state_.asWorking()) setState(LionState::failed(error));
}

void LionModel::showReceipt(ReceiptState receipt) {
    setState(LionState::receipt(receipt));
}

void LionModel::hide() {
    setState(LionState::hidden());
}

std::optional<LionClick> LionModel::clickMenu(const LionState::Menu& menu, Point point) {
    const auto row = LionMetrics::row(point.y, menu.rows);
    if (!row) return std::nullopt;
    // The menu stays as it is here; the state changes when beginWorking() is called.
    if (row->asRewrite()) return LionClick::rewrite(*row);
    if (const auto* languages = row->asLanguages()) {
        // The risk is carried over to the language list, and back again below, because the text
        // measured is still the same.
        setState(LionState::menu(
            LionMenuBuilder::languageRows(languages->tone, favoriteLanguages_()), menu.risk));
        return std::nullopt;
    }
    if (row->isBack()) {
        setState(LionState::menu(rows_(), menu.risk));
        return std::nullopt;
    }
    // Only the expand row is left at this point, so a new kind of row needs its own test above.
    rememberStudioMode_(true);
    setState(LionState::hidden());
    return LionClick::expand();
}

std::optional<LionClick> LionModel::click(Point point) {
    TONE_ASSERT_MAIN_THREAD();
    if (const auto* menu = state_.asMenu()) {
        const LionState::Menu copy = *menu;  // setState replaces the state the pointer sees
        return clickMenu(copy, point);
    }
    if (const auto* receipt = state_.asReceipt()) {
        // A point outside the buttons gives an empty optional, which also differs from expand, so
        // a miss and the other buttons both end here.
        if (LionMetrics::receiptButton(point.x, receipt->receipt) != ReceiptButton::expand)
            return std::nullopt;
        setState(LionState::hidden());
        return LionClick::expand();
    }
    if (state_.asFailed()) {
        setState(LionState::hidden());
        return std::nullopt;
    }
    if (const auto* notReady = state_.asNotReady()) {
        setState(LionState::explaining(notReady->readiness));
        return std::nullopt;
    }
    if (const auto* explaining = state_.asExplaining()) {
        if (!LionMetrics::isOnExplainingAction(point)) return std::nullopt;
        // Copied first, since setState() replaces the state that explaining points into.
        const ProviderReadiness readiness = explaining->readiness;
        setState(LionState::hidden());
        return LionClick::resolve(readiness);
    }
    if (state_.isIdle()) {
        if (opensStudioDirectly_()) {
            setState(LionState::hidden());
            return LionClick::expand();
        }
        const auto opening = openMenu();
        if (!opening) return std::nullopt;
        return LionClick::measure(opening->text);
    }
    return std::nullopt;  // working, hidden
}

}  // namespace tone
