/*
 * Drives the model through selections, clicks, menu openings and results, then compares its state,
 * the click's return value and the preference it stores. The fixture's callbacks read fixture
 * fields, so a test changes a setting by assigning a field before the next call. Text enters
 * through update() or openMenu(), and a click is resolved by its position in the current state.
 * Results that arrive after the state has moved on must leave it alone.
 */
#include "ToneUI/lion/LionMetrics.h"
#include "ToneUI/lion/LionModel.h"

#include "LionTestSupport.h"

#include <QSignalSpy>

using namespace tone;
using namespace tone::testing;

namespace {

// One tone rewrites at once and the other needs a language, so the menu holds a Rewrite, a
// Languages and an Expand row.
const Tone polite = makeTone("polite", "Polite");
const Tone translate = makeTone("translate", "Translate", true, "🌐");

// Only the score varies, so two verdicts differ exactly when their scores do.
ToneVerdict verdict(double score) {
    return {score, ToneVerdict::Level::neutral, {}, ToneVerdict::Confidence::high};
}

// Holds one model together with the settings its callbacks read. The lambdas capture the fixture,
// not copies of the fields, so an assignment takes effect the next time the model asks.
class LionModelTest : public QtTest {
protected:
    void SetUp() override {
        // The base fixture runs first so that the application exists before the model, which is a
        // QObject, is built.
        QtTest::SetUp();
        model = std::make_unique<LionModel>(
            [this] { return enabled; },
            [] {
                return LionMenuBuilder::menuRows({ToneID{"polite"}, ToneID{"translate"}},
                                                 {polite, translate}, {});
            },
            [] {
                return std::vector{LanguageCode("de"), LanguageCode("fr")};
            },
            [this] { return direct; }, [this](bool value) { remembered.push_back(value); },
            [this] { return readiness; });
    }

    // Must list the same favourites and tones as the menu callback in SetUp(). Expected menu
    // states are compared row by row, so a difference between the two breaks those comparisons.
    std::vector<LionMenuRow> topRows() const {
        return LionMenuBuilder::menuRows({ToneID{"polite"}, ToneID{"translate"}},
                                         {polite, translate}, {});
    }

    /// Brings the model into `state` through its own operations.
    void enter(const LionState& state) {
        // Starts from hidden because an open menu, a working state or a receipt ignores update().
        // For a hidden target this call is all that is needed, and no branch below matches.
        model->hide();
        const auto& value = state.value();
        if (std::holds_alternative<LionState::Idle>(value)) {
            model->update("hello");
        } else if (const auto* notReady = state.asNotReady()) {
            // Readiness has to be set before update(), which reads it to choose between idle and
            // not ready.
            readiness = notReady->readiness;
            model->update("hello");
        } else if (const auto* explaining = state.asExplaining()) {
            // The explanation is reached by clicking the badge of a model that is not ready, so
            // this takes the not-ready route plus one click.
            readiness = explaining->readiness;
            model->update("hello");
            model->click({0, 0});
        } else if (state.asMenu()) {
            model->update("hello");
            model->openMenu();
        } else if (const auto* working = state.asWorking()) {
            model->beginWorking(working->tone);
        } else if (const auto* receipt = state.asReceipt()) {
            model->showReceipt(receipt->receipt);
        } else if (const auto* failed = state.asFailed()) {
            // A hidden model ignores fail(), so work has to begin first. The tone does not matter,
            // since the failed state is compared by its error.
            model->beginWorking(polite);
            model->fail(failed->error);
        }
        // Puts the default back for the next case. The state already reached does not change,
        // because readiness is only a field the model reads when asked to act.
        readiness = ProviderReadiness::ready();
        // A failed ASSERT leaves only this helper, so the calling test carries on with its own
        // checks. The menu branch produces a menu that is still measuring, so a target with
        // another risk would fail here.
        ASSERT_EQ(model->state(), state);
    }

    std::unique_ptr<LionModel> model;
    bool enabled = true;
    bool direct = false;
    // Gets one entry for each call to the remember callback, so a test sees how often it was
    // called as well as the value.
    std::vector<bool> remembered;
    ProviderReadiness readiness = ProviderReadiness::ready();
};

}  // namespace

TEST_F(LionModelTest, StartsHiddenWithNoText) {
    EXPECT_TRUE(model->state().isHidden());
    EXPECT_FALSE(model->state().isVisible());
    EXPECT_EQ(model->selectionText(), "");
}

TEST_F(LionModelTest, EveryRowOfTheClickTable) {
    const auto rows = topRows();  // Polite, Translate (languages), Expand
    const auto tops = LionMetrics::rowTops(rows);
    const auto submenu =
        LionMenuBuilder::languageRows(translate, {LanguageCode("de"), LanguageCode("fr")});
    const auto measuring = RiskState::measuring();
    const auto access = ProviderReadiness::needsAccessibility();
    const auto error = TransformError::captureTimedOut();
    // One click: the state before it, the point, whether the badge opens the studio directly, then
    // the state, return value and remembered values expected afterwards.
    struct Case {
        const char* name;
        LionState from;
        Point at;
        bool opensStudio;
        LionState to;
        std::optional<LionClick> result;
        std::vector<bool> remembers;
    };
    // The points sit on the edges of the hit areas. A row owns its top edge and still answers 29.9
    // below it. The receipt's button begins at x 240, so 239.9 misses, and y 500 still hits
    // because height is not considered there. The explanation does consider height: y 60 hits its
    // action and y 80 does not. Both the expand row and the receipt's button return expand, but
    // only the row remembers the choice.
    const std::vector<Case> cases{
        {"menu, header",
         LionState::menu(rows, measuring),
         {100, 20},
         false,
         LionState::menu(rows, measuring),
         {},
         {}},
        {"menu, rewrite row",
         LionState::menu(rows, measuring),
         {100, tops[0]},
         false,
         LionState::menu(rows, measuring),
         LionClick::rewrite(rows[0]),
         {}},
        {"menu, languages row",
         LionState::menu(rows, measuring),
         {100, tops[1] + 29.9},
         false,
         LionState::menu(submenu, measuring),
         {},
         {}},
        {"menu, expand row",
         LionState::menu(rows, measuring),
         {100, tops[2]},
         false,
         LionState::hidden(),
         LionClick::expand(),
         {true}},
        {"working",
         LionState::working(polite),
         {13, 13},
         false,
         LionState::working(polite),
         {},
         {}},
        {"receipt, on its button",
         LionState::receipt(ReceiptState::clipboardFallback),
         {240, 500},
         false,
         LionState::hidden(),
         LionClick::expand(),
         {}},
        {"receipt, beside its button",
         LionState::receipt(ReceiptState::clipboardFallback),
         {239.9, 18},
         false,
         LionState::receipt(ReceiptState::clipboardFallback),
         {},
         {}},
        {"receipt without buttons",
         LionState::receipt(ReceiptState::nothingSelected),
         {280, 18},
         false,
         LionState::receipt(ReceiptState::nothingSelected),
         {},
         {}},
        {"failed", LionState::failed(error), {1, 1}, false, LionState::hidden(), {}, {}},
        {"not ready",
         LionState::notReady(access),
         {13, 13},
         false,
         LionState::explaining(access),
         {},
         {}},
        {"explaining, on the action",
         LionState::explaining(access),
         {250, 60},
         false,
         LionState::hidden(),
         LionClick::resolve(access),
         {}},
        {"explaining, below the action",
         LionState::explaining(access),
         {250, 80},
         false,
         LionState::explaining(access),
         {},
         {}},
        {"hidden", LionState::hidden(), {0, 0}, false, LionState::hidden(), {}, {}},
        {"idle, studio directly",
         LionState::idle(),
         {13, 13},
         true,
         LionState::hidden(),
         LionClick::expand(),
         {}},
        {"idle",
         LionState::idle(),
         {13, 13},
         false,
         LionState::menu(rows, measuring),
         LionClick::measure("hello"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enter(c.from);
        // Cleared after enter(), so that only calls made by the click under test are compared.
        remembered.clear();
        direct = c.opensStudio;
        // The idle case returns measure with "hello" because that is the text enter() selected. A
        // click the model handles alone, such as opening the language menu, returns nothing.
        EXPECT_EQ(model->click(c.at), c.result);
        EXPECT_EQ(model->state(), c.to);
        EXPECT_EQ(remembered, c.remembers);
    }
}

TEST_F(LionModelTest, TheSubmenuAndBackKeepTheMeasuredRisk) {
    model->update("you never listen");
    model->openMenu();
    // The verdict is accepted because its text equals the current selection and the menu is open.
    model->setRisk(verdict(0.4), "you never listen");
    const auto known = RiskState::known(verdict(0.4));
    // Rows are 30 apart, so this offset lands on the second row. In the submenu the same point
    // hits German, because Back takes the first row.
    model->click({100, LionMetrics::firstRowTop + 30});  // Translate
    const auto* submenu = model->state().asMenu();
    ASSERT_TRUE(submenu);
    EXPECT_EQ(submenu->risk, known);
    ASSERT_EQ(submenu->rows.size(), 3u);
    EXPECT_EQ(submenu->rows[1].id, "translate/de");
    // Copied, because submenu points into the model's state, which a later click may replace.
    const auto german = submenu->rows[1];
    // A rewrite click reports the row and leaves the submenu open, which is why the next click can
    // still reach Back.
    EXPECT_EQ(model->click({100, LionMetrics::firstRowTop + 30}), LionClick::rewrite(german));
    model->click({100, LionMetrics::firstRowTop});  // Back
    EXPECT_EQ(model->state(), LionState::menu(topRows(), known));
}

TEST_F(LionModelTest, SelectionsDecideBetweenIdleNotReadyAndHidden) {
    // Surrounding spaces are kept in the stored text. Only a selection made up entirely of
    // whitespace counts as no text.
    model->update("  text  ");
    EXPECT_EQ(model->state(), LionState::idle());
    EXPECT_EQ(model->selectionText(), "  text  ");
    // A check still in progress shows the ordinary idle badge; a missing key does not.
    readiness = ProviderReadiness::checking();
    model->update("other");
    EXPECT_EQ(model->state(), LionState::idle());
    readiness = ProviderReadiness::needsKey(CloudVendor::anthropic);
    model->update("other");
    EXPECT_EQ(model->state(),
              LionState::notReady(ProviderReadiness::needsKey(CloudVendor::anthropic)));
    // A blank selection hides the lion and also clears the stored text, even while the provider is
    // not ready.
    model->update(" \n\t");
    EXPECT_TRUE(model->state().isHidden());
    EXPECT_EQ(model->selectionText(), "");
}

// The shortcut opens the menu where no badge shows: its tone meter needs the text.
TEST_F(LionModelTest, WithTheLionSwitchedOffTheTextIsKeptForTheShortcutsMenu) {
    enabled = false;
    model->update("text");
    EXPECT_TRUE(model->state().isHidden());
    EXPECT_EQ(model->selectionText(), "text");
    EXPECT_EQ(model->openMenu(), (MenuOpening{"text", true}));
    EXPECT_EQ(model->state(), LionState::menu(topRows(), RiskState::measuring()));

    model->hide();
    // With the stored text cleared, the menu can only get its text from the argument below. That
    // text then becomes the selection, the one later verdicts are matched against.
    model->update(" ");
    EXPECT_EQ(model->selectionText(), "");
    EXPECT_EQ(model->openMenu(std::string("read by the shortcut")),
              (MenuOpening{"read by the shortcut", true}));
    EXPECT_EQ(model->selectionText(), "read by the shortcut");
}

TEST_F(LionModelTest, ABusyLionIgnoresNewSelections) {
    model->update("first");
    model->openMenu();
    model->update("second");
    EXPECT_EQ(model->selectionText(), "first");
    EXPECT_TRUE(model->state().asMenu());
    // The menu was covered above; working and receipt are the other busy states. Each is compared
    // whole, so a changed tone or receipt would show as well.
    for (const auto& busy :
         {LionState::working(polite), LionState::receipt(ReceiptState::nothingSelected)}) {
        enter(busy);
        model->update("third");
        EXPECT_EQ(model->state(), busy);
    }
}

TEST_F(LionModelTest, OpeningTheMenuReportsTheFirstOpeningAndTheText) {
    // The menu opens even without text. The empty return tells the caller not to measure, and the
    // risk is unavailable instead of measuring, so the meter does not wait for a verdict.
    EXPECT_FALSE(model->openMenu()) << "no text: nothing to measure";
    EXPECT_EQ(model->state(), LionState::menu(topRows(), RiskState::unavailable()));
    model->hide();
    model->update("text");
    // The flag is true when the menu opens from idle and false when it was already open or the
    // model was working. The text is reported each time.
    EXPECT_EQ(model->openMenu(), (MenuOpening{"text", true}));
    EXPECT_EQ(model->openMenu(), (MenuOpening{"text", false}));
    model->beginWorking(polite);
    EXPECT_EQ(model->openMenu(), (MenuOpening{"text", false}));
}

TEST_F(LionModelTest, LateResultsDoNotOverwriteAStateTheUserLeft) {
    model->update("text");
    model->openMenu();
    // Wrong text with the right state: the verdict is dropped and the menu keeps measuring.
    model->setRisk(verdict(0.9), "other text");
    EXPECT_EQ(model->state().asMenu()->risk, RiskState::measuring());
    model->beginWorking(polite);
    // Right text with the wrong state: no menu is open to take the verdict.
    model->setRisk(verdict(0.9), "text");
    EXPECT_EQ(model->state(), LionState::working(polite));
    model->hide();
    // After hide(), neither the success nor the failure of the abandoned rewrite may bring the
    // lion back.
    model->finish(ReceiptState::clipboardFallback);
    model->fail(TransformError::cancelled());
    EXPECT_TRUE(model->state().isHidden());
    // Unlike finish(), showReceipt() works from hidden, so a receipt can appear without any
    // rewrite having begun.
    model->showReceipt(ReceiptState::nothingSelected);
    EXPECT_EQ(model->state(), LionState::receipt(ReceiptState::nothingSelected));
    model->beginWorking(polite);
    model->finish(ReceiptState::clipboardFallback);
    EXPECT_EQ(model->state(), LionState::receipt(ReceiptState::clipboardFallback));
}

TEST_F(LionModelTest, TheExpandRowRemembersTheStudioSoTheBadgeOpensItNext) {
    // One callback writes this variable and another reads it, closing the loop that the fixture
    // keeps open with two separate fields. It is declared before the model, so it outlives the
    // callbacks that refer to it.
    bool stored = false;
    LionModel remembering(
        [] { return true; }, [] { return std::vector{LionMenuBuilder::expandRow()}; },
        [] { return std::vector<LanguageCode>{}; }, [&] { return stored; },
        [&](bool value) { stored = value; }, [] { return ProviderReadiness::ready(); });
    remembering.update("text");
    remembering.openMenu();
    EXPECT_EQ(remembering.click({10, LionMetrics::firstRowTop}), LionClick::expand());
    // The expand click hid the lion, so a new selection is needed to bring the badge back.
    remembering.update("text");
    // Returns expand where an unset preference would have opened the menu and returned measure.
    EXPECT_EQ(remembering.click({13, 13}), LionClick::expand());
    EXPECT_TRUE(remembering.state().isHidden());
}

TEST_F(LionModelTest, WritingAnEqualStateNotifiesOnce) {
    // Both spies are attached before the first update, so the change from hidden to idle is the
    // one counted. The second, identical update must emit neither signal.
    QSignalSpy states(model.get(), &LionModel::stateChanged);
    QSignalSpy texts(model.get(), &LionModel::selectionTextChanged);
    model->update("text");
    model->update("text");
    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(texts.count(), 1);
}

TEST(LionStateValues, EqualityAndVisibility) {
    const auto rows = std::vector{LionMenuBuilder::expandRow()};
    EXPECT_NE(LionState::menu(rows, RiskState::measuring()),
              LionState::menu(rows, RiskState::known(verdict(0.1))));
    EXPECT_EQ(LionState::receipt(ReceiptState::nothingSelected),
              LionState::receipt(ReceiptState::nothingSelected));
    EXPECT_FALSE(LionState::hidden().isVisible());
    for (const auto& state : {LionState::idle(), LionState::working(polite),
                              LionState::menu({}, RiskState::unavailable()),
                              LionState::notReady(ProviderReadiness::checking())}) {
        EXPECT_TRUE(state.isVisible());
    }
    // The id and action stay the same and only the title differs, which shows that a click
    // compares its whole row.
    auto renamed = rows[0];
    renamed.title = "Open studio";
    EXPECT_NE(LionClick::rewrite(rows[0]), LionClick::rewrite(renamed));
}
