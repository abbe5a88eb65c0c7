// The studio view offscreen: the draft editor, the shortcuts, the tone picker and the rows.

#include "ToneUI/studio/StudioView.h"

#include "StudioTestSupport.h"
#include "ToneUI/settings/LanguageSearchList.h"
#include "ToneUI/studio/StudioCopy.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tone;
using namespace tone::testing;

namespace {

// The tests run a real StudioView on a real model, with a scripted rewriter in place of a
// provider. Rewriter calls are addressed by index, counted from 0 in the order they were started.
// A test starts a coroutine, feeds the rewriter and pumps the event loop until the model shows the
// expected state, then checks the widgets. The view's own actions end in callbacks that just raise
// a counter, so a blocked shortcut can be told from one that ran. A model with other arguments
// must be set before show(), because the view takes the model when it is built.
class StudioViewTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        model = makeModel(arguments());
    }

    void show(bool canReplace = true, StudioViewLists lists = {}) {
        // The order matters to the picker test: polite, formal and casual take the indexes 0, 1
        // and 2. A caller that passes lists without tones, as the rows test does, gets these three
        // as well.
        if (lists.tones.empty())
            lists.tones = {makeTone("polite", "Polite"), makeTone("formal", "Formal"),
                           makeTone("casual", "Casual")};
        StudioViewActions actions;
        actions.onReplace = [this] { ++replaced; };
        actions.onCopy = [this] { ++copied; };
        actions.onClose = [this] { ++closed; };
        actions.onCollapse = [this] { ++collapsed; };
        actions.onManageLanguages = [this] { ++managed; };
        view = std::make_unique<StudioView>(model, std::move(lists), canReplace, actions);
        view->resize(StudioView::defaultSize);
        view->show();
        view->activateWindow();
        // Focus and shortcuts need an active window, so keys sent before this point could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    // Runs one rewrite from start to end and leaves its text as the draft.
    void rewrite(const std::string& text) {
        // Read before the start, so it is the index of the new call: with one call already made it
        // is 1, and complete(1, text) answers the second.
        const auto calls = rewriter->callCount();
        auto call = start(model->regenerate());
        rewriter->complete(calls, text);
        ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    }

    const StudioView::Parts& parts() const { return view->parts(); }

    // Declared before the view, so the view is destroyed first.
    std::shared_ptr<StudioModel> model;
    std::unique_ptr<StudioView> view;
    int replaced = 0, copied = 0, closed = 0, collapsed = 0, managed = 0;
};

}  // namespace

// Streamed text and typed text land in the same editor, so the view has to tell its own writes
// from the user's. The dirty flag shows which of the two it took a change for.
TEST_F(StudioViewTest, StreamedTextIsNotAnEditButTypingIs) {
    show();
    auto call = start(model->regenerate());
    rewriter->partial(0, "Sorry");
    ASSERT_TRUE(pumpUntil([&] { return model->draft() == "Sorry"; }));
    // A partial carries the whole text so far, not just the new words: it replaces "Sorry" and is
    // not added to it.
    rewriter->partial(0, "Sorry I'm late");
    ASSERT_TRUE(pumpUntil([&] { return model->draft() == "Sorry I'm late"; }));
    EXPECT_EQ(parts().editor->toPlainText(), "Sorry I'm late");
    EXPECT_FALSE(model->isDraftDirty());
    EXPECT_TRUE(parts().spinner->isVisible());
    rewriter->complete(0, "Sorry I'm late.");
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_FALSE(model->isDraftDirty());
    EXPECT_FALSE(parts().spinner->isVisible());
    // The second finished rewrite makes a second attempt, which brings up the stepper at "2 / 2".
    rewrite("Apologies for the delay.");
    EXPECT_TRUE(parts().stepper->isVisible());
    EXPECT_EQ(parts().stepLabel->text(), "2 / 2");

    parts().editor->setFocus();
    // Ctrl+End moves the caret behind the last character, so the "!" follows the full stop and the
    // expected draft is "Apologies for the delay.!".
    QTest::keyClick(parts().editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(parts().editor, "!");
    EXPECT_TRUE(model->isDraftDirty());
    EXPECT_EQ(model->draft(), "Apologies for the delay.!");
    // Typing drops the attempts, so there is nothing left to step through and the edited note is
    // shown instead of the stepper.
    EXPECT_EQ(model->attempts().count(), 0);
    EXPECT_TRUE(parts().editedNote->isVisible());
    EXPECT_EQ(parts().editedNote->text().toStdString(), std::string(StudioCopy::edited));
    EXPECT_FALSE(parts().stepper->isVisible());
}

// The shortcuts must follow the same enabled state as the buttons. The counters prove that a key
// did nothing, which the look of a button alone would not.
TEST_F(StudioViewTest, ShortcutsRunTheActionsOnlyWhileTheyAreEnabled) {
    show();
    auto call = start(model->regenerate());
    ASSERT_EQ(rewriter->callCount(), 1u);
    // While the rewrite streams: Copy and Replace wait, Refresh works.
    QTest::keySequence(view.get(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QTest::keySequence(view.get(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(replaced, 0);
    EXPECT_FALSE(parts().copy->isEnabled());
    EXPECT_FALSE(parts().replace->isEnabled());
    // Refresh starts a second call while call 0 is still open. The draft must then come from call
    // 1.
    QTest::keySequence(view.get(), QKeySequence(Qt::CTRL | Qt::Key_R));
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 2; }));
    rewriter->complete(1, "Done.");
    ASSERT_TRUE(pumpUntil([&] { return model->result().isReady() && model->draft() == "Done."; }));
    // The replaced call is ended as well, so the coroutine started at the top can return before
    // the test does.
    rewriter->finish(0);
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));

    // With the editor focused and nothing selected, Ctrl+C is still the studio's Copy.
    parts().editor->setFocus();
    QTest::keySequence(view.get(), QKeySequence(Qt::CTRL | Qt::Key_C));
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(view->copied());
    EXPECT_TRUE(parts().copiedMark->isVisible());
    QTest::keySequence(view.get(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(replaced, 1);
    // Escape is sent to the editor, which has the focus, and must still reach the studio. It
    // closes the studio and does not collapse it, hence both counters.
    QTest::keyClick(parts().editor, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(collapsed, 0);
    EXPECT_TRUE(parts().replace->toolTip().isEmpty());
}

// With canReplace false the shortcut has to be blocked along with the button, and the tooltip
// carries the reason. Collapse does not depend on a source and still works.
TEST_F(StudioViewTest, WithoutASourceReplaceIsDisabledAndSaysWhy) {
    show(false);
    EXPECT_FALSE(parts().replace->isEnabled());
    EXPECT_EQ(parts().replace->toolTip().toStdString(),
              std::string(StudioCopy::replaceUnavailableHelp));
    QTest::keySequence(view.get(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(replaced, 0);
    parts().collapse->click();
    EXPECT_EQ(collapsed, 1);
}

TEST_F(StudioViewTest, TheTonePickerCallsTheModelOnlyForAUserPick) {
    show();
    EXPECT_EQ(parts().tonePicker->currentText(), QString::fromUtf8("🙂  Polite"));
    // The tone is changed from the model's side here, so the picker has to follow to index 2
    // without reporting that move back as a pick.
    auto chosen = start(model->chooseTone(makeTone("casual", "Casual")));
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 1; }));
    EXPECT_EQ(parts().tonePicker->currentIndex(), 2);  // shown, without a second call
    // Gives a wrongly queued second call the chance to run before the count is checked again.
    pump();
    EXPECT_EQ(rewriter->callCount(), 1u);
    rewriter->finish(0);
    ASSERT_TRUE(pumpUntil([&] { return chosen.done(); }));

    // QComboBox emits activated for a user's choice and not for a change made in code, so emitting
    // it stands in for a pick of "Formal".
    Q_EMIT parts().tonePicker->activated(1);
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 2; }));
    EXPECT_EQ(rewriter->request(1).tone, makeTone("formal", "Formal"));
    EXPECT_EQ(model->tone(), makeTone("formal", "Formal"));
    rewriter->finish(1);
}

TEST_F(StudioViewTest, RowsTintTheChoiceAndOfferTheRest) {
    StudioViewLists lists;
    for (const char* id : {"boss", "friend", "team", "client", "family", "partner"})
        lists.roles.push_back(makeRole(id));
    // "ghost" matches no role and gets no button. The other two become buttons in the order of the
    // favorites, team before boss, and the four remaining roles go to the menu in the order of the
    // role list.
    lists.favoriteRoleIDs = {RoleID{"ghost"}, RoleID{"team"}, RoleID{"boss"}};
    lists.languages = {LanguageCode("pt"), LanguageCode("pt-br")};
    show(true, lists);

    ASSERT_EQ(parts().roleButtons.size(), 2u);
    EXPECT_EQ(parts().roleButtons[0]->text(), "team");
    EXPECT_TRUE(parts().anyone->property("tinted").toBool());
    ASSERT_TRUE(parts().roleMenu);
    QStringList menu;
    for (auto* action : parts().roleMenu->menu()->actions()) menu << action->text();
    EXPECT_EQ(menu, (QStringList{"friend", "client", "family", "partner"}));

    parts().roleMenu->menu()->actions()[1]->trigger();  // "client", from the menu
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 1; }));
    EXPECT_EQ(model->role(), makeRole("client"));
    EXPECT_FALSE(parts().anyone->property("tinted").toBool());
    // The chosen role has no button of its own, so no button in the row may be tinted, and
    // "anyone" has lost its tint too.
    for (auto* button : parts().roleButtons) EXPECT_FALSE(button->property("tinted").toBool());
    rewriter->finish(0);

    ASSERT_EQ(parts().languageButtons.size(), 2u);
    // Both codes shorten to "PT", so the tooltip is what tells the two buttons apart.
    EXPECT_EQ(parts().languageButtons[0]->text(), "PT");
    EXPECT_EQ(parts().languageButtons[1]->text(), "PT");
    EXPECT_EQ(parts().languageButtons[0]->toolTip(), "Portuguese");
    EXPECT_EQ(parts().languageButtons[1]->toolTip(), "Portuguese (Brazil)");

    parts().moreLanguages->click();
    ASSERT_TRUE(view->languageSearch());
    QTest::keyClicks(view->languageSearch()->searchField(), "German");
    QTest::keyClick(view->languageSearch()->searchField(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 2; }));
    EXPECT_EQ(model->targetLanguage(), LanguageCode("de"));
    // German is not in the list given to the view. Choosing it adds a third, tinted button, which
    // goes away again once no translation is chosen.
    ASSERT_EQ(parts().languageButtons.size(), 3u);
    EXPECT_EQ(parts().languageButtons[2]->text(), "DE");
    EXPECT_TRUE(parts().languageButtons[2]->property("tinted").toBool());
    rewriter->finish(1);

    parts().noTranslation->click();
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 3; }));
    EXPECT_EQ(parts().languageButtons.size(), 2u);
    EXPECT_TRUE(parts().noTranslation->property("tinted").toBool());
    rewriter->finish(2);
}

// An agent's crash: twenty lines of error output. The error line keeps them as lines, shows
// all of them and can be selected (to copy into a report).
TEST_F(StudioViewTest, ALongErrorIsShownWholeAndCanBeSelected) {
    show();
    auto call = start(model->regenerate());
    std::string crash;
    // Builds twenty lines, numbered 06 to 25 with two digits. The line break goes before each line
    // but the first, so the text does not end in an empty line.
    for (int line = 6; line <= 25; ++line)
        crash += (line > 6 ? "\n" : "") + std::string("fake crash, stderr line ") +
                 (line < 10 ? "0" : "") + std::to_string(line) + " of 25";
    rewriter->fail(0, TransformError::providerFailed(ProviderID::claudeCodeCLI, crash));
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    QLabel* message = parts().errorMessage;
    ASSERT_TRUE(message->isVisible());
    EXPECT_EQ(message->text().toStdString(), crash);
    EXPECT_TRUE(message->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Laid out at its full height: the window makes room for every line.
    EXPECT_TRUE(
        pumpUntil([&] { return message->height() >= message->heightForWidth(message->width()); }));
    rewriter->finish(0);
}

TEST_F(StudioViewTest, AFailureShowsTheErrorLineInPlaceOfTheEditor) {
    show();
    auto call = start(model->regenerate());
    const auto error = TransformError::providerFailed(ProviderID::anthropic, "Overloaded.");
    rewriter->fail(0, error);
    ASSERT_TRUE(pumpUntil([&] { return call.done(); }));
    EXPECT_TRUE(parts().errorLine->isVisible());
    EXPECT_FALSE(parts().editor->isVisible());
    EXPECT_EQ(parts().errorMessage->text().toStdString(), error.message());
    // Not every error has a suggestion, so the line's visibility is compared with the error
    // itself.
    EXPECT_EQ(parts().errorSuggestion->isVisible(), error.suggestion().has_value());
    EXPECT_TRUE(parts().copy->isEnabled());

    QTest::keySequence(view.get(), QKeySequence(Qt::CTRL | Qt::Key_R));
    ASSERT_TRUE(pumpUntil([&] { return rewriter->callCount() == 2; }));
    // The editor is back as soon as the new call starts, before it has given any text.
    EXPECT_TRUE(parts().editor->isVisible());
    rewriter->finish(1);
}

TEST_F(StudioViewTest, TheStripShowsTheConversationUntilItIsDropped) {
    auto a = arguments();
    a.capturedContext = conversationOf("Where are you?");
    // Replaces the model from SetUp, which has no such conversation.
    model = makeModel(a);
    show();
    EXPECT_TRUE(parts().strip->isVisible());
    EXPECT_EQ(parts().stripTitle->text().toStdString(), std::string(StudioCopy::replyingTo));
    EXPECT_EQ(parts().stripText->text(), "Sam: Where are you?");
    parts().dropContext->click();
    EXPECT_FALSE(parts().strip->isVisible());
    // Dropping the conversation changes what a later rewrite gets but does not start one.
    EXPECT_EQ(rewriter->callCount(), 0u);
}
