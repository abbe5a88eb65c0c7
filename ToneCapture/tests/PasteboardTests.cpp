/*
 * Runs the copy, paste and undo strategies against a fake clipboard, a fake keystroke sender and a
 * recorded sleep, so order, pauses and clipboard content can be checked exactly. The capture saves
 * the clipboard, sends a copy, reads the text and puts the saved content back. The paste first
 * waits for the source application to be in front, then sets the rewrite, checks the front again,
 * sends the keystroke and restores the clipboard after the target's fetches stop. A result may be
 * a failure, a value, or success without a value, which means that nothing was captured or
 * replaced.
 */
#include "ToneCapture/PasteboardStrategies.h"
#include "ToneCapture/UndoCoordinator.h"

#include "Fakes.h"

#include <gtest/gtest.h>

using namespace tone;
using namespace tone::test;

namespace {

// The second string is the identifier that the front checks below compare with, so the fakes must
// answer exactly this one for the source to count as in front.
const CaptureContext mail{"Mail", "org.gnome.Evolution"};

// The fakes are shared with the strategy under test, so a test can set them up before the run and
// inspect them after it.
struct Rig {
    std::shared_ptr<FakeBoard> board = std::make_shared<FakeBoard>();
    std::shared_ptr<FakeSynthesizer> synth = std::make_shared<FakeSynthesizer>();
    RecordingSleep sleep;
    // The synthesizer acts on the same board the strategy reads, so a simulated copy arrives where
    // the strategy looks for it.
    Rig() { synth->board = board.get(); }

    PasteboardCaptureStrategy capture() {
        return PasteboardCaptureStrategy(synth, board, [] { return std::optional<CaptureContext>(mail); }, 0.12,
                                         sleep.function());
    }
};

// Two items with text, image and custom formats, so a restore that kept just the text or just the
// first item would fail the comparison. The explicit length 4 takes the image data as bytes and
// leaves out the terminating zero.
const std::vector<PasteboardItem> userClipboard{
    {{"text/plain", "user text"}, {"text/html", "<b>user</b>"}},
    {{"image/png", QByteArray("\x89PNG", 4)}, {"application/x-custom", "bytes"}},
};

}  // namespace

TEST(PasteboardCaptureStrategy, CopiesTheSelectionAndRestoresEveryItemAndFormat) {
    Rig rig;
    rig.board->items = userClipboard;
    rig.synth->copies = "selected words";
    auto strategy = rig.capture();
    auto answer = run(strategy.capture());
    // Both layers matter: ok() rules out a failure, and the value rules out a capture that found
    // nothing.
    ASSERT_TRUE(answer.ok() && answer.value());
    EXPECT_EQ(answer.value()->text, "selected words");
    EXPECT_FALSE(answer.value()->hasAccessibilityHandle());
    EXPECT_EQ(answer.value()->sourceApp, mail);
    EXPECT_EQ(rig.board->items, userClipboard);
    // One pause in total, which gives the application time to fill the clipboard before it is
    // read.
    EXPECT_EQ(*rig.sleep.slept, std::vector<double>{0.12});
}

TEST(PasteboardCaptureStrategy, NothingCopiedGivesNothingAndAnEmptyClipboardStaysEmpty) {
    Rig rig;
    auto strategy = rig.capture();
    auto answer = run(strategy.capture());
    // Nothing to copy is an ordinary answer and not a failure, so the two are told apart here.
    EXPECT_TRUE(answer.ok() && !answer.value());
    EXPECT_TRUE(rig.board->items.empty());
}

TEST(PasteboardCaptureStrategy, ContentWithoutPlainTextGivesNothingAndIsRestored) {
    Rig rig;
    rig.board->items = userClipboard;
    // The copy does replace the clipboard, but with a picture alone. The user's items must come
    // back although there is no text to return.
    rig.synth->copiesItems = std::vector<PasteboardItem>{{{"image/png", "picture"}}};
    auto strategy = rig.capture();
    auto answer = run(strategy.capture());
    EXPECT_TRUE(answer.ok() && !answer.value());
    EXPECT_EQ(rig.board->items, userClipboard);
}

TEST(PasteboardCaptureStrategy, AKeystrokeFailureLeavesTheClipboardUntouched) {
    Rig rig;
    rig.board->items = userClipboard;
    rig.synth->error = CaptureError::systemFailure("Could not create key events.");
    auto strategy = rig.capture();
    auto answer = run(strategy.capture());
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error(), CaptureError::systemFailure("Could not create key events."));
    // Stricter than comparing the items: writing the same content back would count as a change
    // too.
    EXPECT_EQ(rig.board->changes, 0);
}

namespace {

// Simulates windows coming and going by counting the front checks, so a test picks the moment of a
// switch without real time. With the defaults the source is in front from the first check on.
struct PasteRig : Rig {
    int checks = 0;
    int frontAtCheck = 1;  // the check at which the source is in front; 0 = never
    int leavesAtCheck = 0;  // the check from which another window is in front; 0 = never
    bool activates = true;

    // The callbacks hold a pointer to this rig, so the rig must stay in place and outlive the
    // strategy it returns.
    PasteReplaceStrategy strategy(int attempts = 15) {
        PasteReplaceStrategy paste(
            synth, board, [this](const std::optional<CaptureContext>& c) { return activates && c && !c->bundleIdentifier.empty(); },
            [this]() -> std::optional<std::string> {
                ++checks;
                // Tested before the arrival, so leaving wins once both counts are reached: with 1
                // and 2, the first check finds the source and later ones find another window.
                if (leavesAtCheck > 0 && checks >= leavesAtCheck) return std::string("other");
                if (frontAtCheck > 0 && checks >= frontAtCheck) return mail.bundleIdentifier;
                return std::string("other");
            },
            0.12, 0.02, attempts, sleep.function());
        return paste;
    }
};

// Without a usable accessibility handle, the selection can be replaced through the clipboard but
// not in place.
CapturedSelection selectionFrom(std::optional<CaptureContext> source) {
    return CapturedSelection::unchecked("old", ReplacementHandle::unavailable(), std::move(source));
}

}  // namespace

TEST(PasteReplaceStrategy, PastesAfterTheSourceComesToTheFrontAndRestoresTheClipboard) {
    PasteRig rig;
    rig.board->items = userClipboard;
    rig.frontAtCheck = 5;
    auto paste = rig.strategy();
    auto answer = run(paste.replace("rewritten", selectionFrom(mail)));
    ASSERT_TRUE(answer.ok() && answer.value());
    // The record names the source application for undo, because a pasted text is taken back by a
    // keystroke sent there.
    EXPECT_EQ(*answer.value(), (ReplacementRecord{"paste", UndoToken::keystroke(mail)}));
    EXPECT_EQ(rig.checks, 6);  // five until in front, one more right before the keystroke
    // Four failed checks are each followed by 0.02. The fifth succeeds and is followed by 0.12 for
    // the window to settle, and the last 0.12 is the wait after the target's fetch.
    EXPECT_EQ(*rig.sleep.slept, (std::vector<double>{0.02, 0.02, 0.02, 0.02, 0.12, 0.12}));
    EXPECT_TRUE(rig.board->temporaryMarked);
    EXPECT_EQ(rig.board->items, userClipboard);
    EXPECT_EQ(rig.synth->sent, std::vector<std::string>{"paste"});
}

TEST(PasteReplaceStrategy, GivesUpWithoutTouchingTheClipboardWhenTheSourceNeverComesToTheFront) {
    PasteRig rig;
    rig.frontAtCheck = 0;
    auto paste = rig.strategy();
    auto answer = run(paste.replace("rewritten", selectionFrom(mail)));
    EXPECT_TRUE(answer.ok() && !answer.value());
    // One check at the start and one after each of the 15 pauses. The clipboard is set only after
    // this wait, so giving up leaves nothing to restore.
    EXPECT_EQ(rig.checks, 16);
    EXPECT_EQ(rig.sleep.slept->size(), 15u);
    EXPECT_EQ(rig.board->changes, 0);
    EXPECT_TRUE(rig.synth->sent.empty());
}

TEST(PasteReplaceStrategy, ActivationRules) {
    PasteRig refused;
    auto paste = refused.strategy();
    // An empty identifier makes the rig's activation callback refuse, which ends the paste before
    // the clipboard is touched.
    auto answer = run(paste.replace("x", selectionFrom(CaptureContext{"Unknown", ""})));
    EXPECT_TRUE(answer.ok() && !answer.value());
    EXPECT_EQ(refused.board->changes, 0);

    PasteRig once;
    // Zero attempts means no retries, not no check: a source that is already in front is accepted
    // at once and still gets its settling pause.
    auto single = once.strategy(0);
    EXPECT_TRUE(run(single.waitUntilFrontmost(mail)));
    EXPECT_EQ(once.checks, 1);
    EXPECT_EQ(*once.sleep.slept, std::vector<double>{0.12});
}

TEST(PasteReplaceStrategy, APasteTheTargetNeverFetchedIsNoSuccess) {
    PasteRig rig;
    rig.board->items = userClipboard;
    // The keystroke goes out but no one asks for the clipboard's content, which is the sign that
    // the paste did not arrive.
    rig.synth->targetFetchesPaste = false;
    auto paste = rig.strategy();
    // Shortens the wait for a fetch that will not come.
    paste.pasteRequestTimeout = 0.05;
    auto answer = run(paste.replace("rewritten", selectionFrom(mail)));
    EXPECT_TRUE(answer.ok() && !answer.value());
    EXPECT_EQ(rig.board->items, userClipboard);
}

// Chromium fetches a paste once per text form, tens of milliseconds apart: every fetch must
// still find the rewrite, and the clipboard comes back once the fetches have stopped.
TEST(PasteReplaceStrategy, TheClipboardComesBackOnlyAfterTheFetchesStop) {
    PasteRig rig;
    rig.board->items = userClipboard;
    auto paste = rig.strategy();
    int lateFetches = 2;
    std::vector<std::string> fetched;
    // Stands in for time passing: during a pause the target may fetch again. The captures live in
    // the lambda, which paste.sleep keeps alive while the coroutine runs.
    paste.sleep = [&rig, &lateFetches, &fetched](double seconds) -> QCoro::Task<> {
        rig.sleep.slept->push_back(seconds);
        // Late fetches start only after the first real one; the pause before the keystroke must
        // not count as a fetch.
        if (rig.board->requests > 0 && lateFetches > 0) {
            --lateFetches;
            ++rig.board->requests;
            fetched.push_back(rig.board->items.front().front().second.toStdString());
        }
        co_return;
    };
    auto answer = run(paste.replace("rewritten", selectionFrom(mail)));
    ASSERT_TRUE(answer.ok() && answer.value());
    EXPECT_EQ(fetched, (std::vector<std::string>{"rewritten", "rewritten"}));
    // After the front pause, two settling pauses each see a new fetch and so are followed by
    // another. The third sees none, and the clipboard is restored.
    EXPECT_EQ(*rig.sleep.slept, (std::vector<double>{0.12, 0.12, 0.12, 0.12}));  // front, then settling
    EXPECT_EQ(rig.board->items, userClipboard);

    PasteRig endless;  // a target that never stops fetching is cut off
    auto busy = endless.strategy();
    busy.sleep = [&endless](double seconds) -> QCoro::Task<> {
        endless.sleep.slept->push_back(seconds);
        if (endless.board->requests > 0) ++endless.board->requests;
        co_return;
    };
    // Only the absence of a failure is asked for; the point of this run is that it ends.
    ASSERT_TRUE(run(busy.replace("rewritten", selectionFrom(mail))).ok());
    // The bound is one pause for the front, as many settling pauses as fit into the timeout, and
    // one more for the division's rounding down.
    EXPECT_LE(endless.sleep.slept->size(), 1u + std::size_t(busy.pasteRequestTimeout / busy.settleDelay) + 1u);
}

TEST(PasteReplaceStrategy, AFailedPasteKeystrokeRestoresTheClipboardAtOnce) {
    PasteRig rig;
    rig.board->items = userClipboard;
    // This error comes from the keystroke itself, when the rewrite is already on the clipboard,
    // unlike prepareError further down, which stops the paste before that.
    rig.synth->error = CaptureError::systemFailure("Keystrokes are not sent to a terminal.");
    auto paste = rig.strategy();
    auto answer = run(paste.replace("rewritten", selectionFrom(mail)));
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(rig.board->items, userClipboard);
}

TEST(PasteReplaceStrategy, NoPasteIntoAWindowTheUserSwitchedToBeforeTheKeystroke) {
    PasteRig rig;
    rig.board->items = userClipboard;
    rig.leavesAtCheck = 2;  // in front after activation, gone when the clipboard is set
    auto paste = rig.strategy();
    auto answer = run(paste.replace("rewritten", selectionFrom(mail)));
    // A user who switched windows is no failure: the strategy reports that it replaced nothing, so
    // a fallback can take over.
    EXPECT_TRUE(answer.ok() && !answer.value());
    EXPECT_TRUE(rig.synth->sent.empty());
    EXPECT_EQ(rig.board->items, userClipboard);
}

TEST(PasteReplaceStrategy, ASelectionThatChangedSinceTheCaptureIsNeverPastedOver) {
    // Only a known change stops the paste. An unknown answer lets it go on, as otherwise an
    // application that cannot tell its selection would not get any paste.
    for (const auto check :
         {SelectionCheck::changed, SelectionCheck::unchanged, SelectionCheck::unknown}) {
        PasteRig rig;
        rig.board->items = userClipboard;
        auto paste = rig.strategy();
        std::vector<std::string> asked;
        paste.selectionCheck = [&](const CapturedSelection& selection) {
            asked.push_back(selection.text);
            return check;
        };
        auto answer = run(paste.replace("rewritten", selectionFrom(mail)));
        ASSERT_TRUE(answer.ok());
        // Asked once, with the captured selection, so its text can be compared with what is
        // selected now.
        EXPECT_EQ(asked, std::vector<std::string>{"old"});
        EXPECT_EQ(answer.value().has_value(), check != SelectionCheck::changed);
        EXPECT_EQ(rig.synth->sent.size(), check == SelectionCheck::changed ? 0u : 1u);
        EXPECT_EQ(rig.board->items, userClipboard);
    }
}

// Qt Linguist reads every new clipboard at once, and answers no accessibility call until it
// has it: nothing asks the target while the rewrite waits there unfetched, nor once the
// user's clipboard is back.
TEST(PasteReplaceStrategy, TheTargetIsAskedNothingWhileItMayBeReadingTheClipboard) {
    PasteRig rig;
    rig.board->items = userClipboard;
    std::vector<std::string> events;
    // Board, synthesizer and the callbacks below append to one list, which makes their order
    // relative to each other visible.
    rig.board->events = &events;
    rig.synth->events = &events;
    auto paste = rig.strategy();
    paste.selectionCheck = [&](const CapturedSelection&) {
        events.push_back("asked: selection");
        return SelectionCheck::unchanged;
    };
    paste.readField = [&]() -> std::optional<FieldText> {
        events.push_back("asked: field");
        // The field shows the rewrite once the keystroke is out, so a single read after the paste
        // settles the check.
        return rig.synth->sent.empty() ? FieldText{"old", "old"}
                                       : FieldText{"rewritten", "rewritten"};
    };
    auto answer = run(paste.replace("rewritten", selectionFrom(mail)));
    ASSERT_TRUE(answer.ok() && answer.value());
    // The questions about selection, terminal and field come before the rewrite is set. The second
    // field read waits for the fetch and ends before the restore, since both writes to the
    // clipboard may set the target reading.
    EXPECT_EQ(events,
              (std::vector<std::string>{"asked: selection", "asked: terminal?", "asked: field",
                                        "rewrite on the clipboard", "paste", "target fetched",
                                        "asked: field", "clipboard restored"}));
    EXPECT_EQ(rig.board->items, userClipboard);

    PasteRig terminal;  // refused before the clipboard is touched
    terminal.board->items = userClipboard;
    terminal.synth->prepareError =
        CaptureError::systemFailure("Keystrokes are not sent to a terminal.");
    auto refused = terminal.strategy();
    auto failed = run(refused.replace("rewritten", selectionFrom(mail)));
    ASSERT_FALSE(failed.ok());
    // Zero changes show that the refusal came before the rewrite was set, so no restore was needed
    // either.
    EXPECT_EQ(terminal.board->changes, 0);
    EXPECT_TRUE(terminal.synth->sent.empty());
}

// Each read of the field is a round of accessibility calls that may take far longer than the
// pause between reads: the check's limit is wall time.
TEST(PasteReplaceStrategy, TheFieldCheckEndsAfterItsLimitOfWallTime) {
    PasteRig rig;
    rig.board->items = userClipboard;
    auto paste = rig.strategy();
    double now = 0;
    int reads = 0;
    // The clock moves only when the field is read, so the elapsed time is exactly the cost of the
    // reads.
    paste.clock = [&] { return now; };
    paste.readField = [&]() -> std::optional<FieldText> {
        ++reads;
        now += 0.3;                         // a slow target
        return FieldText{"unchanged", ""};  // a read-only field: the paste never shows
    };
    auto answer = run(paste.replace("rewritten", selectionFrom(mail)));
    EXPECT_TRUE(answer.ok() && !answer.value());
    // The first read ends at 0.3, where the check starts. The second ends at 0.6, after 0.3 s, so
    // the field is read again; the third ends at 0.9, past the limit.
    EXPECT_EQ(reads, 3);  // once before the paste, then until 0.5 s have passed
    EXPECT_EQ(rig.board->items, userClipboard);
}

// The owner of the user's clipboard never answers: its content cannot be saved, so neither
// strategy copies or pastes over it, and nothing "restores" it by clearing.
TEST(PasteboardStrategies, AClipboardWhoseOwnerDoesNotAnswerIsLeftAlone) {
    const auto expected = CaptureError::systemFailure(
        "The application that holds the clipboard did not answer, so the clipboard was left alone. "
        "Copy the text "
        "again and retry.");
    Rig rig;
    rig.board->ownerSilent = true;
    // There would be text to capture, so the failure comes from the silent owner and not from an
    // empty selection.
    rig.synth->copies = "selected";
    auto capture = rig.capture();
    auto captured = run(capture.capture());
    ASSERT_FALSE(captured.ok());
    EXPECT_EQ(captured.error(), expected);

    PasteRig pasteRig;
    pasteRig.board->ownerSilent = true;
    auto paste = pasteRig.strategy();
    auto pasted = run(paste.replace("rewritten", selectionFrom(mail)));
    ASSERT_FALSE(pasted.ok());
    EXPECT_EQ(pasted.error(), expected);

    // Neither board was written to: the silent owner is still there and no change was counted.
    for (auto* board : {rig.board.get(), pasteRig.board.get()}) {
        EXPECT_TRUE(board->ownerSilent) << "the user's clipboard was replaced";
        EXPECT_EQ(board->changes, 0);
    }
    EXPECT_TRUE(rig.synth->sent.empty());
    EXPECT_TRUE(pasteRig.synth->sent.empty());
    // An unreadable snapshot has an empty item list, like that of an empty clipboard. Its state
    // keeps restore() from clearing what it could not save.
    PasteboardSnapshot{{}, PasteboardSnapshot::State::unreadable}.restore(*pasteRig.board);
    EXPECT_EQ(pasteRig.board->changes, 0);
}

namespace {

// coordinator() builds a new object at each call while the fakes and counters stay, so counts add
// up over a test. The callback points back at the rig, which must outlive the coordinator.
struct UndoRig {
    std::shared_ptr<FakeAX> ax = std::make_shared<FakeAX>();
    std::shared_ptr<FakeSynthesizer> synth = std::make_shared<FakeSynthesizer>();
    RecordingSleep sleep;
    int checks = 0;
    bool front = true;

    UndoCoordinator coordinator(int attempts = 15) {
        return UndoCoordinator{ax, synth, [](const std::optional<CaptureContext>&) { return true; },
                               [this]() -> std::optional<std::string> {
                                   ++checks;
                                   // No front application at all matches no source, so the wait
                                   // runs through its attempts.
                                   return front ? std::optional<std::string>(mail.bundleIdentifier) : std::nullopt;
                               },
                               sleep.function(), 0.02, attempts};
    }
};

}  // namespace

TEST(UndoCoordinator, RevertsInPlaceOrByKeystroke) {
    UndoRig rig;
    // Position 10 and length 8 describe the text now in the field, and "word" is what goes back
    // there. The lengths differ because a rewrite need not be as long as its original.
    const auto token = UndoToken::accessibility({*rig.ax->element}, 10, 8, "word");
    EXPECT_EQ(run(rig.coordinator().undo(token)), UndoOutcome::reverted);
    // The range is selected first and the old text then written over that selection.
    EXPECT_EQ(rig.ax->selectedRanges, (std::vector<TextRange>{{10, 8}}));
    EXPECT_EQ(rig.ax->written, std::vector<std::string>{"word"});

    EXPECT_EQ(run(rig.coordinator().undo(UndoToken::keystroke(mail))), UndoOutcome::reverted);
    EXPECT_EQ(rig.synth->sent, std::vector<std::string>{"undo"});
}

TEST(UndoCoordinator, Failures) {
    UndoRig rig;
    // A token without a way back, or a keystroke without a known application, fails before any key
    // is sent.
    EXPECT_EQ(run(rig.coordinator().undo(UndoToken::none())), UndoOutcome::failed);
    EXPECT_EQ(run(rig.coordinator().undo(UndoToken::keystroke(std::nullopt))), UndoOutcome::failed);
    EXPECT_TRUE(rig.synth->sent.empty());

    rig.front = false;
    EXPECT_EQ(run(rig.coordinator(3).undo(UndoToken::keystroke(mail))), UndoOutcome::failed);
    // One check and three retries. The counter is not reset, so this also shows that the two undos
    // above did not check the front.
    EXPECT_EQ(rig.checks, 4);
    EXPECT_EQ(rig.sleep.slept->size(), 3u);

    rig.ax->acceptsRange = false;
    EXPECT_EQ(run(rig.coordinator().undo(UndoToken::accessibility({*rig.ax->element}, 1, 2, "x"))), UndoOutcome::failed);
    // When the range cannot be selected, nothing is written, since the text would land wherever
    // the caret happens to be.
    EXPECT_TRUE(rig.ax->written.empty());
}
