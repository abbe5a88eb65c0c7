/*
 * Checks the rules that need no running desktop: turning device pixels into logical coordinates,
 * judging and clipping reported text rectangles, fitting snapshots, sorting AT-SPI errors,
 * counting text offsets and converting enum values to strings. Most are plain functions fed with
 * tables of inputs and expected results. The geometry ones work in sequence: a selection is first
 * cut to its field and then judged against the screens.
 */
#include "ToneCapture/Permissions.h"
#include "ToneCapture/ScreenGeometry.h"
#include "ToneCapture/UndoCoordinator.h"
#include "ToneCapture/WindowSnapshot.h"

#include "AtspiErrors.h"
#include "AtspiSupport.h"

#include <gtest/gtest.h>

using namespace tone;

TEST(ScreenGeometry, DevicePixelsBecomeQtLogicalCoordinates) {
    // The first screen is 1280 by 800 logical at scale 2, so it covers device pixels up to 2560 by
    // 1600. A rectangle at 200, 100 lies on it and is halved; one at 2600 lies on the second, at
    // scale 1.
    const std::vector<ScreenGeometry> screens{{QRect(0, 0, 1280, 800), 2.0}, {QRect(2560, 0, 1920, 1080), 1.0}};
    EXPECT_EQ(nativeToLogical(QRectF(200, 100, 60, 30), screens), QRectF(100, 50, 30, 15));
    EXPECT_EQ(nativeToLogical(QRectF(2600, 40, 10, 10), screens), QRectF(2600, 40, 10, 10));
    // With no screens known there is no scale to apply, so the rectangle stays as it is.
    EXPECT_EQ(nativeToLogical(QRectF(5, 5, 10, 10), {}), QRectF(5, 5, 10, 10));
}

TEST(ScreenGeometry, ExtentsOffEveryScreenOrLargerThanAllAreNoPlace) {
    const std::vector<ScreenGeometry> screens{{QRect(0, 0, 1280, 800), 2.0}, {QRect(2560, 0, 1920, 1080), 1.0}};
    EXPECT_TRUE(isPlausibleOnScreens(QRectF(200, 100, 60, 30), screens));
    // The right edge is 4600 while the screen ends at 4480; lying partly on a screen is enough.
    EXPECT_TRUE(isPlausibleOnScreens(QRectF(4400, 1000, 200, 30), screens));  // runs off the edge
    // What GTK 4.8 answered for a line of a text view: offsets in x and y, sizes uninitialised.
    EXPECT_FALSE(isPlausibleOnScreens(QRectF(0, 43, 1984112384, 125742070), screens));
    EXPECT_FALSE(isPlausibleOnScreens(QRectF(2, 43, -2082546432, 30), screens));
    EXPECT_FALSE(isPlausibleOnScreens(QRectF(0, 0, 0, 16), screens));
    EXPECT_FALSE(isPlausibleOnScreens(QRectF(9000, 9000, 50, 20), screens));
    // Without screens there is nothing to judge by, so the rectangle is accepted.
    EXPECT_TRUE(isPlausibleOnScreens(QRectF(9000, 9000, 50, 20), {}));
}

// Measured in mousepad without word wrap: a selected line runs past the 638-pixel text area.
TEST(ScreenGeometry, ALongLinesSelectionIsThePartItsFieldShows) {
    // Covers x from 321 to 959 and y from 224 to 645.
    const QRectF field(321, 224, 638, 421);
    struct Case {
        QRectF selection;
        QRectF expected;
    };
    // The first selection starts at 323 and is cut at 959, leaving 636. The second ends at 958, so
    // 321 to 958 leaves 637. Garbage extents pass through unchanged, so that the plausibility
    // check still sees and rejects them.
    const Case cases[] = {
        {QRectF(323, 224, 4419, 18), QRectF(323, 224, 636, 18)},    // from the line's start
        {QRectF(-3191, 224, 4149, 18), QRectF(321, 224, 637, 18)},  // scrolled to its end
        {QRectF(400, 300, 100, 18), QRectF(400, 300, 100, 18)},     // inside: unchanged
        {QRectF(2000, 224, 300, 18), QRectF()},                     // scrolled out of sight
        {QRectF(0, 43, 1984112384, 125742070), QRectF(0, 43, 1984112384, 125742070)},
        {QRectF(2, 43, -2082546432, 30), QRectF(2, 43, -2082546432, 30)},
        {QRectF(323, 200, 4419, 60), QRectF(323, 200, 4419, 60)},  // not within it vertically
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownPartOfLine(c.selection, field), c.expected) << c.selection.x();
    const std::vector<ScreenGeometry> screen{{QRect(0, 0, 1280, 800), 1.0}};
    // Clipping has to come first: the uncut line is wider than the screen and would be thrown away
    // although part of it is visible.
    EXPECT_FALSE(isPlausibleOnScreens(cases[0].selection, screen));
    EXPECT_TRUE(isPlausibleOnScreens(shownPartOfLine(cases[0].selection, field), screen));
}

TEST(SnapshotScaling, FitsTheLongerEdge) {
    struct Case {
        double width, height, scale, expectedWidth, expectedHeight;
    };
    // 1000 by 800 at scale 2 is 2000 by 1600, and 1568 / 2000 = 0.784 gives 1568 by 1254.4.
    // Smaller pictures are not enlarged, a zero edge leaves the size alone, and scale 0 counts as
    // 1.
    for (const auto& c : {Case{1000, 800, 2, 1568, 1254.4}, Case{600, 400, 2, 1200, 800}, Case{2000, 2000, 1, 1568, 1568},
                          Case{0, 5000, 1, 0, 5000}, Case{800, 1600, 0, 784, 1568}}) {
        const auto [w, h] = SnapshotScaling::fit(c.width, c.height, c.scale);
        EXPECT_DOUBLE_EQ(w, c.expectedWidth);
        EXPECT_DOUBLE_EQ(h, c.expectedHeight);
    }
}

TEST(AtspiErrors, Classification) {
    using atspi::FailureKind;
    struct Case {
        const char* message;
        FailureKind kind;
        const char* description;
    };
    // Unsupported calls and denied access carry no description. A timeout gets a fixed text, and
    // other failures keep the whole message behind a prefix. A missing object path counts as
    // unsupported, not as a failure.
    for (const auto& c : {
             Case{"org.freedesktop.DBus.Error.UnknownMethod: No such method 'GetNSelections'", FailureKind::unsupported, ""},
             Case{"org.freedesktop.DBus.Error.AccessDenied: Rejected", FailureKind::accessDenied, ""},
             Case{"org.freedesktop.DBus.Error.NoReply: Did not receive a reply", FailureKind::failure,
                  "AT-SPI call timed out"},
             Case{"No such object path '/org/a11y/atspi/accessible/2147483653'", FailureKind::unsupported, ""},
             Case{"The name :1.1 was not provided by any .service files", FailureKind::failure,
                  "AT-SPI error: The name :1.1 was not provided by any .service files"},
         }) {
        const auto classified = atspi::classify(c.message);
        EXPECT_EQ(classified.kind, c.kind) << c.message;
        EXPECT_EQ(classified.description, c.description) << c.message;
    }
}

TEST(TextOffsets, ToolkitUnits) {
    EXPECT_EQ(atspi::unitForToolkit("Qt"), TextOffsetUnit::utf16CodeUnits);
    EXPECT_EQ(atspi::unitForToolkit("GTK"), TextOffsetUnit::codePoints);
    // The emoji is two UTF-16 units but one code point, hence 4 and 3. The literal is split
    // because "b" is a hex digit and would otherwise be read as part of the escape before it.
    EXPECT_EQ(textLength("a\xF0\x9F\x98\x80" "b", TextOffsetUnit::utf16CodeUnits), 4);
    EXPECT_EQ(textLength("a\xF0\x9F\x98\x80" "b", TextOffsetUnit::codePoints), 3);
}

TEST(RawValues, RoundTripAndAreCaseSensitive) {
    for (auto unit : {TextOffsetUnit::utf16CodeUnits, TextOffsetUnit::codePoints}) {
        EXPECT_EQ(textOffsetUnitFromRawValue(rawValue(unit)), unit);
    }
    for (auto kind : {AccessibilityResetError::Kind::toolFailed, AccessibilityResetError::Kind::noBundleIdentifier,
                      AccessibilityResetError::Kind::toolMissing}) {
        EXPECT_EQ(accessibilityResetErrorKindFromRawValue(rawValue(kind)), kind);
    }
    for (auto outcome : {UndoOutcome::reverted, UndoOutcome::failed}) {
        EXPECT_EQ(undoOutcomeFromRawValue(rawValue(outcome)), outcome);
    }
    // A round trip would still pass if a string were renamed in both directions, so some exact
    // strings are pinned here.
    EXPECT_EQ(rawValue(AccessibilityAuthorization::Status::granted), "granted");
    EXPECT_EQ(screenRecordingStatusFromRawValue("denied"), ScreenRecordingAuthorization::Status::denied);
    EXPECT_FALSE(undoOutcomeFromRawValue("Reverted"));
    EXPECT_FALSE(textOffsetUnitFromRawValue("CodePoints"));
}
