// The settings window's look and motion, offscreen: error lines and confirmations come and go
// with the window's ease-out (shorter under Reduce Motion, at once when their pane is hidden),
// and the chrome keeps its sizes, its title band and its sidebar selection. Animations are
// jumped to their end, never waited for.

#include "ToneUITesting/SettingsFakes.h"

#include "fixture/ScreenshotLook.h"

#include "ToneUI/lion/ReduceMotion.h"
#include "settings/Reveal.h"
#include "settings/WindowChrome.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <filesystem>

namespace tone::settingstest {
namespace {

using formkit::Reveal;

/// Sets Reduce Motion for one test and clears it afterwards.
struct ReduceMotionOverride {
    explicit ReduceMotionOverride(bool on) { ReduceMotion::setOverride(on); }
    ~ReduceMotionOverride() { ReduceMotion::setOverride(std::nullopt); }
};

void open(SettingsWindow& window, const QString& section) {
    QListWidget* list = window.sidebar();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == section && (list->item(i)->flags() & Qt::ItemIsSelectable))
            list->setCurrentItem(list->item(i));
    ASSERT_EQ(list->currentItem()->text(), section);
}

QString textOf(const QWidget* w) {
    return w->property("text").toString();
}

/// The animated element of a pane whose text (a label's or a button's) starts with `prefix`,
/// or whose accessible name is `prefix`.
Reveal* revealOf(QWidget* pane, const QString& prefix) {
    for (QWidget* w : pane->findChildren<QWidget*>()) {
        const bool named = w->accessibleName() == prefix || textOf(w).startsWith(prefix);
        if (!named) continue;
        if (auto* reveal = w->findChild<Reveal*>(QString(), Qt::FindDirectChildrenOnly))
            return reveal;
    }
    return nullptr;
}

double opacity(const QWidget* w) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void jumpToEnd(Reveal* reveal) {
    ASSERT_NE(reveal->running(), nullptr);
    reveal->running()->setCurrentTime(reveal->running()->duration());
    EXPECT_EQ(reveal->running(), nullptr);
}

TEST(SettingsMotionTest, TheWindowsAnimationIsAnEaseOutCappedUnderReduceMotion) {
    struct Case {
        std::chrono::milliseconds transition;
        bool reduceMotion;
        double seconds;
    };
    const auto easeOut = PanelMotion::animation(0.18, false).curve;
    for (const Case& c : {Case{SettingsTiming().transition, false, 0.18},
                          Case{SettingsTiming().transition, true, 0.12},
                          Case{std::chrono::milliseconds(100), true, 0.10}}) {
        ReduceMotionOverride motion(c.reduceMotion);
        SettingsFixture f;
        f.timing.transition = c.transition;
        const PanelMotion::Animation animation = f.model().transition();
        EXPECT_DOUBLE_EQ(animation.duration, c.seconds) << c.reduceMotion;
        EXPECT_EQ(animation.curve, easeOut);
    }
}

TEST(SettingsMotionTest, ErrorLinesAndTheContextWarningFadeAndSlideInAndOut) {
    ReduceMotionOverride motion(false);
    struct Case {
        const char* section;
        SettingsSection pane;
        QString line;
        std::function<void(SettingsFixture&, SettingsWindow&)> fail;
        std::function<void(SettingsFixture&, SettingsWindow&)> succeed;
    };
    const Case cases[] = {
        {"Provider", SettingsSection::provider, "Couldn't save to the keyring",
         [](SettingsFixture& f, SettingsWindow& w) {
             f.keyring.failSavesWith = -25308;
             w.model().keys().edit(CloudVendor::anthropic, "sk-ant-api03-abcdefghijklmnop");
             w.model().keys().saveKey(CloudVendor::anthropic);
             w.model().keys().waitForKeyring();
             QCoreApplication::processEvents();
         },
         [](SettingsFixture& f, SettingsWindow& w) {
             f.keyring.failSavesWith.reset();
             w.model().keys().saveKey(CloudVendor::anthropic);
             w.model().keys().waitForKeyring();
             QCoreApplication::processEvents();
         }},
        {"Privacy", SettingsSection::privacy, "Couldn't delete the history file: ",
         [](SettingsFixture& f, SettingsWindow& w) {
             // A folder where the file should be cannot be removed as a file.
             std::filesystem::create_directories(f.history->file() / "child");
             w.model().clearHistory();
         },
         [](SettingsFixture& f, SettingsWindow& w) {
             std::filesystem::remove_all(f.history->file());
             w.model().clearHistory();
         }},
        {"Context", SettingsSection::context, "Open Screen Recording settings",
         [](SettingsFixture& f, SettingsWindow& w) {
             f.screenRecording = false;
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] { return !w.model().polls().screenRecordingGranted(); }, 5000));
             f.settings->setContextEnabled(true);
         },
         [](SettingsFixture& f, SettingsWindow&) { f.settings->setContextEnabled(false); }},
        {"Debug", SettingsSection::debug,
         QString::fromStdString(AccessibilityResetError::toolMissing().message()),
         [](SettingsFixture& f, SettingsWindow& w) {
             f.resetAnswer = Result<Ok, AccessibilityResetError>(
                 Failure{AccessibilityResetError::toolMissing()});
             w.model().resetAccessibility();
         },
         [](SettingsFixture& f, SettingsWindow& w) {
             f.resetAnswer.reset();
             w.model().resetAccessibility();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        SettingsFixture f;
        f.settings->setShowsAdvancedSettings(true);
        f.settings->setPrimarySource(ModelSource::anthropic);
        f.settings->setContextEnabled(false);
        SettingsWindow& window = f.window();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        open(window, c.section);
        window.model().keys().waitForKeyring();
        c.fail(f, window);
        Reveal* reveal = revealOf(window.pane(c.pane), c.line);
        ASSERT_NE(reveal, nullptr);
        QWidget* line = reveal->target();
        QVariantAnimation* run = reveal->running();
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->duration(), 180);
        EXPECT_EQ(run->easingCurve(), PanelMotion::animation(0.18, false).curve);
        EXPECT_TRUE(line->isVisibleTo(&window));

        run->setCurrentTime(90);  // halfway: partly faded in, not yet at its full height
        EXPECT_GT(opacity(line), 0.0);
        EXPECT_LT(opacity(line), 1.0);
        EXPECT_LT(line->maximumHeight(), line->sizeHint().height());
        jumpToEnd(reveal);
        EXPECT_EQ(line->graphicsEffect(), nullptr);
        EXPECT_EQ(line->maximumHeight(), QWIDGETSIZE_MAX);
        EXPECT_TRUE(line->isVisibleTo(&window));

        c.succeed(f, window);
        ASSERT_NE(reveal->running(), nullptr);
        EXPECT_TRUE(line->isVisibleTo(&window));  // still fading out
        EXPECT_TRUE(textOf(line).startsWith(c.line));
        jumpToEnd(reveal);
        EXPECT_FALSE(line->isVisibleTo(&window));
    }
}

TEST(SettingsMotionTest, ReduceMotionShortensAndAHiddenPaneChangesAtOnce) {
    ReduceMotionOverride motion(true);
    SettingsFixture f;
    f.settings->setShowsAdvancedSettings(true);
    SettingsWindow& window = f.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    open(window, "Debug");
    QPushButton* copy = nullptr;
    for (QPushButton* b : window.pane(SettingsSection::debug)->findChildren<QPushButton*>())
        if (b->text() == "Copy diagnostics") copy = b;
    ASSERT_NE(copy, nullptr);
    copy->click();
    Reveal* badge = revealOf(window.pane(SettingsSection::debug), "Diagnostics copied");
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(badge->running(), nullptr);
    EXPECT_EQ(badge->running()->duration(), 120);
    badge->running()->setCurrentTime(60);
    // A badge beside its button only fades; its height never changes.
    EXPECT_EQ(badge->target()->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_LT(opacity(badge->target()), 1.0);
    jumpToEnd(badge);

    open(window, "General");
    f.resetAnswer =
        Result<Ok, AccessibilityResetError>(Failure{AccessibilityResetError::toolMissing()});
    window.model().resetAccessibility();
    Reveal* error =
        revealOf(window.pane(SettingsSection::debug),
                 QString::fromStdString(AccessibilityResetError::toolMissing().message()));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->running(), nullptr);
    EXPECT_TRUE(error->target()->isVisibleTo(window.pane(SettingsSection::debug)));
}

TEST(SettingsChromeTest, ColumnsKeepTheirWidthsAndTheBandFollowsTheSection) {
    SettingsFixture f;
    SettingsWindow& window = f.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), SettingsWindow::idealSize);
    EXPECT_EQ(window.QWidget::minimumSize(), SettingsWindow::minimumSize);
    QWidget* sidebar = window.columns()->widget(0);
    EXPECT_EQ(sidebar->width(), SettingsWindow::sidebarIdealWidth);
    // Dragging the divider far either way stops at the sidebar's widest and narrowest.
    QSplitterHandle* divider = window.columns()->handle(1);
    auto drag = [&](int dx) {
        const QPoint start(0, divider->height() / 2);
        QTest::mousePress(divider, Qt::LeftButton, {}, start);
        QTest::mouseMove(divider, start + QPoint(dx / 2, 0));
        QTest::mouseMove(divider, start + QPoint(dx, 0));
        QTest::mouseRelease(divider, Qt::LeftButton, {}, start + QPoint(dx, 0));
    };
    drag(150);
    EXPECT_EQ(sidebar->width(), SettingsWindow::sidebarMaximumWidth);
    drag(-150);
    EXPECT_EQ(sidebar->width(), SettingsWindow::sidebarMinimumWidth);

    EXPECT_EQ(window.toolbar()->height(), chrome::toolbarHeight);
    EXPECT_EQ(window.toolbar()->title()->text(), "General");
    open(window, "Privacy");
    EXPECT_EQ(window.toolbar()->title()->text(), "Privacy");
}

TEST(SettingsChromeTest, BandHairlineShowsOnlyWhileThePaneIsScrolledUnderIt) {
    SettingsFixture f;
    SettingsWindow& window = f.window();
    window.resize(SettingsWindow::minimumSize);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* general = qobject_cast<QAbstractScrollArea*>(window.pane(SettingsSection::general));
    ASSERT_NE(general, nullptr);
    ASSERT_GT(general->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(window.toolbar()->showsSeparator());
    general->verticalScrollBar()->setValue(40);
    EXPECT_TRUE(window.toolbar()->showsSeparator());
    open(window, "About");  // another pane, at its top
    EXPECT_FALSE(window.toolbar()->showsSeparator());
    open(window, "General");
    EXPECT_TRUE(window.toolbar()->showsSeparator());
    general->verticalScrollBar()->setValue(0);
    EXPECT_FALSE(window.toolbar()->showsSeparator());
}

TEST(SettingsChromeTest, SelectionIsTheAccentOnlyWhileTheSidebarHasTheFocus) {
    SettingsFixture f;
    SettingsWindow& window = f.window();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QListWidget* list = window.sidebar();
    const QRect row = list->visualItemRect(list->currentItem());
    const QPoint inPlate(chrome::selectionInset + 3, row.center().y());
    auto colorAt = [&](QPoint point) {
        const QImage image = window.grab().toImage();
        return image.pixelColor(list->viewport()->mapTo(&window, point) * image.devicePixelRatio());
    };
    auto plateColor = [&] { return colorAt(inPlate); };
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000));
    const QRgb accent = list->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    EXPECT_EQ(plateColor().rgb(), accent);

    window.pane(SettingsSection::general)->findChild<QCheckBox*>()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->hasFocus(); }, 5000));
    const QRgb grey = plateColor().rgb();
    EXPECT_NE(grey, accent);
    const QRgb shade = chrome::sidebarColor(window.palette()).rgb();
    EXPECT_NE(grey, shade);  // still marked, in grey
    const QPoint outside(chrome::selectionInset / 2, row.center().y());
    EXPECT_EQ(colorAt(outside).rgb(), shade);
}

/// The smallest rectangle holding every pixel in which two pictures of one size differ.
QRect differingPixels(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(SettingsLookTest, SpinBoxesShowTheirWholeNumberOrNone) {
    SettingsFixture f;
    f.settings->setHistoryLimit(500);
    SettingsWindow& window = f.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    open(window, "Privacy");
    const auto boxes = window.pane(SettingsSection::privacy)->findChildren<QSpinBox*>();
    ASSERT_FALSE(boxes.empty());
    for (QSpinBox* box : boxes) {
        auto* editor = box->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        if (!editor->isVisibleTo(box)) continue;
        const int widest = editor->fontMetrics().horizontalAdvance(
            box->prefix() + QString::number(box->maximum()) + box->suffix());
        EXPECT_GE(editor->contentsRect().width(), widest) << box->accessibleName().toStdString();
    }
    // The history limit's arrows still step it, by click and by key.
    f.settings->setHistoryLimit(50);
    QSpinBox* stepper = boxes.front();
    QTest::mouseClick(stepper, Qt::LeftButton, {}, QPoint(stepper->width() / 2, 3));
    EXPECT_EQ(f.settings->historyLimit(), 51);
    stepper->setFocus();
    QTest::keyClick(stepper, Qt::Key_Down);
    QTest::keyClick(stepper, Qt::Key_Down);
    EXPECT_EQ(f.settings->historyLimit(), 49);
    QTest::keyClicks(stepper, "7");  // nothing is typed into a hidden editor
    EXPECT_EQ(f.settings->historyLimit(), 49);
}

TEST(SettingsLookTest, SidebarHeadingsReadOnEveryPalette) {
    app();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2D));
    dark.setColor(QPalette::WindowText, QColor(0xE8, 0xE8, 0xEA));
    QPalette grey;
    grey.setColor(QPalette::Window, QColor(0xD0, 0xD0, 0xD0));
    grey.setColor(QPalette::WindowText, QColor(0x50, 0x50, 0x50));
    const QPalette before = QApplication::palette();
    const std::pair<const char*, QPalette> palettes[] = {
        {"standard", QApplication::style()->standardPalette()},
        {"screenshots", screenshots::lightPalette()},
        {"dark", dark},
        {"grey", grey}};
    for (const auto& [name, palette] : palettes) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette);
        SettingsFixture f;
        SettingsWindow& window = f.window();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grab().toImage();
        QListWidget* list = window.sidebar();
        int headings = 0;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->flags() & Qt::ItemIsSelectable) continue;
            ++headings;
            const QRect row = list->visualItemRect(list->item(i));
            const QPoint origin = list->viewport()->mapTo(&window, row.topLeft());
            const QRect bounds(QPoint(),
                               (QSizeF(image.size()) / image.devicePixelRatio()).toSize());
            const QRect area = QRect(origin, row.size()).intersected(bounds);
            const QColor shade = image.pixelColor(area.topLeft() * image.devicePixelRatio());
            double best = 1;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    best = std::max(
                        best,
                        chrome::contrastRatio(
                            image.pixelColor(QPoint(x, y) * image.devicePixelRatio()), shade));
            EXPECT_GE(best, chrome::minimumTextContrast - 0.05)
                << list->item(i)->text().toStdString();
        }
        EXPECT_GE(headings, 3);
    }
    QApplication::setPalette(before);
}

// The arrow of a button that opens a menu sits clear of the button's text.
TEST(SettingsLookTest, AddToneArrowClearsItsText) {
    SettingsFixture f;
    f.tones.push_back(tone("warmer", "Warmer"));  // a tone that is not in the menu yet
    SettingsWindow& window = f.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAbstractButton* add = nullptr;
    for (auto* b : window.pane(SettingsSection::general)->findChildren<QAbstractButton*>())
        if (b->text() == "Add a tone…") add = b;
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isVisibleTo(&window));
    QMenu* menu = add->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    auto setMenu = [&](QMenu* m) {
        if (auto* tool = qobject_cast<QToolButton*>(add)) tool->setMenu(m);
        if (auto* push = qobject_cast<QPushButton*>(add)) push->setMenu(m);
    };
    // Drawn at one size: with text and arrow, with the arrow alone, with neither.
    const QImage both = add->grab().toImage();
    add->setText({});
    const QImage arrow = add->grab().toImage();
    setMenu(nullptr);
    const QImage bare = add->grab().toImage();
    setMenu(menu);
    add->setText("Add a tone…");
    const QRect text = differingPixels(both, arrow);
    const QRect indicator = differingPixels(arrow, bare);
    ASSERT_FALSE(text.isEmpty());
    ASSERT_FALSE(indicator.isEmpty());
    // Beside the text, with blank columns between them, not tucked under its last letters.
    EXPECT_GT(indicator.left(), text.right() + 1)
        << "text ends at " << text.right() << ", arrow starts at " << indicator.left();
    EXPECT_GE(indicator.top(), text.top());
    EXPECT_LE(indicator.bottom(), text.bottom());
}

// A confirmation's check mark shows its mark, not a plain disc of green.
TEST(SettingsLookTest, ConfirmationBadgeShowsItsCheckMark) {
    SettingsFixture f;
    f.settings->setShowsAdvancedSettings(true);
    SettingsWindow& window = f.window();
    window.show();
    for (const char* name : {"History cleared", "Diagnostics copied"}) {
        SCOPED_TRACE(name);
        QLabel* badge = nullptr;
        for (SettingsSection section : {SettingsSection::privacy, SettingsSection::debug})
            for (QLabel* label : window.pane(section)->findChildren<QLabel*>())
                if (label->accessibleName() == name) badge = label;
        ASSERT_NE(badge, nullptr);
        const QImage image = badge->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        // Inside the disc (the middle half of the picture) part is not the disc's colour.
        const QColor disc = image.pixelColor(image.width() / 8 + 1, image.height() / 2);
        int mark = 0;
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() < 128 || std::abs(c.green() - disc.green()) > 60) ++mark;
            }
        EXPECT_GE(mark, image.width() / 2) << "a disc without its mark";
    }
}

}  // namespace
}  // namespace tone::settingstest
