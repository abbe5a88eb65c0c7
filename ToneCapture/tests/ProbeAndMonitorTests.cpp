/*
 * Follows a selection from the focused field to a report. The probes read bounds, field kind and
 * front application and turn failed reads into empty or unknown answers; the per-action cache
 * keeps one focus lookup for several probes. The monitor attaches to the front application, waits
 * until changes pause, reads the text and reports it with its origin. A fake platform lets tests
 * fire notifications by hand, and a manual clock decides when waiting reads and retries run.
 */
#include "ToneCapture/SelectionMonitor.h"
#include "ToneCore/Diagnostics.h"

#include "Fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>

using namespace tone;
using namespace tone::test;

namespace {

// Keeps each line as level, space and message, without the category, so tests compare strings such
// as "info observing ?".
struct CapturedLog final : LogSink {
    std::vector<std::string> lines;
    void write(std::string_view, LogLevel level, std::string_view message) override {
        lines.push_back(std::string(rawValue(level)) + " " + std::string(message));
    }
};

struct LogCapture {
    std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
    // The sink is set for the whole process, so this must exist before the code whose lines a test
    // wants to see.
    LogCapture() { Diagnostics::setSink(log); }
};

}  // namespace

TEST(SelectionBoundsProbe, KeepsOnlyFiniteNonEmptyRectangles) {
    auto ax = std::make_shared<FakeAX>();
    const SelectionBoundsProbe probe{ax};
    const double inf = std::numeric_limits<double>::infinity();
    // A zero width, a height that is not a number and an infinite position. NaN compares false
    // with everything, so a test for sizes of zero or less would let it through.
    for (const QRectF& bad : {QRectF(10, 10, 0, 14), QRectF(10, 10, 20, std::nan("")), QRectF(inf, 10, 20, 14)}) {
        ax->bounds = bad;
        EXPECT_FALSE(probe.bounds());
    }
    ax->bounds = QRectF(10, 20, 30, 14);
    EXPECT_EQ(probe.bounds(), QRectF(10, 20, 30, 14));
    // The stored bounds are still valid here, so the empty answer comes from the failed read
    // alone.
    ax->readError = CaptureError::accessibilityDenied();
    EXPECT_FALSE(probe.bounds());
}

TEST(SelectionOriginProbe, ClassifiesTheFocusedFieldAndLogsItsSignature) {
    LogCapture capture;
    auto ax = std::make_shared<FakeAX>();
    ax->signature = AXFieldSignature{"AXSecureTextField", std::nullopt, "password"};
    SelectionOriginProbe probe(ax, [] { return std::optional<FrontmostApp>(FrontmostApp{"thunderbird", "Thunderbird"}); });
    EXPECT_EQ(probe.currentReading(),
              (SelectionOriginProbe::Reading{SelectionOrigin{"thunderbird", FieldKind::secure}, "Thunderbird"}));

    // No focused field is not an error: the kind is unknown and the log shows a dash for each
    // missing part.
    ax->element.reset();
    EXPECT_EQ(probe.fieldKind(), FieldKind::unknown);
    ax->readError = CaptureError::accessibilityDenied();
    EXPECT_EQ(probe.fieldKind(), FieldKind::unknown);
    // One line per reading so far: the password field, the missing element and the failed read,
    // which the indexes below rely on.
    ASSERT_GE(capture.log->lines.size(), 3u);
    EXPECT_EQ(capture.log->lines[1], "info field signature: role=- subrole=- id=-");
    // A match at position 0 means the line starts with this text; the wording of the error after
    // it is left open.
    EXPECT_EQ(capture.log->lines[2].rfind("error reading the field signature failed: ", 0), 0u);

    // Without a front application and with a read that still fails, the reading comes back with
    // empty parts instead of an error.
    SelectionOriginProbe noApp(ax, [] { return std::optional<FrontmostApp>(); });
    EXPECT_EQ(noApp.currentReading(), (SelectionOriginProbe::Reading{SelectionOrigin{std::nullopt, FieldKind::unknown}, std::nullopt}));
}

namespace {

/// Counts the focused-field lookups that reach the wrapped reader.
struct CountingAX final : AXReading {
    std::shared_ptr<FakeAX> inner = std::make_shared<FakeAX>();
    int lookups = 0;
    Result<std::optional<AXElement>, CaptureError> focusedElement() override {
        // Only the focus lookup is counted; the other calls pass the element they are given on to
        // the inner fake.
        ++lookups;
        return inner->focusedElement();
    }
    Result<std::optional<std::string>, CaptureError> selectedText(
        const std::optional<AXElement>& e) override {
        return inner->selectedText(e);
    }
    Result<std::optional<QRectF>, CaptureError> selectionBounds(
        const std::optional<AXElement>& e) override {
        return inner->selectionBounds(e);
    }
    Result<std::optional<AXFieldSignature>, CaptureError> fieldSignature(
        const std::optional<AXElement>& e) override {
        return inner->fieldSignature(e);
    }
};

}  // namespace

TEST(FocusedFieldOnce, OneLookupServesTheOriginTheContextAndTheBounds) {
    auto ax = std::make_shared<CountingAX>();
    ax->inner->signature = AXFieldSignature{"AXTextArea", std::nullopt, std::nullopt};
    ax->inner->bounds = QRectF(10, 20, 30, 14);
    // One instance stands for one action. Both probes share it, so they describe the same field
    // even if the focus moves between their reads.
    auto once = std::make_shared<FocusedFieldOnce>(ax);
    SelectionOriginProbe origin(once, [] {
        return std::optional<FrontmostApp>(FrontmostApp{"gedit", "Text Editor"});
    });
    const auto reading = origin.currentReading();
    EXPECT_EQ(reading.origin, (SelectionOrigin{"gedit", FieldKind::ordinary}));
    EXPECT_EQ(origin.currentOrigin(), reading.origin);
    EXPECT_EQ(SelectionBoundsProbe{once}.bounds(), QRectF(10, 20, 30, 14));
    // Two origin readings and one bounds reading were served by a single lookup.
    EXPECT_EQ(ax->lookups, 1);

    // A failed lookup is kept too: the action does not ask again.
    ax->inner->readError = CaptureError::accessibilityDenied();
    auto denied = std::make_shared<FocusedFieldOnce>(ax);
    EXPECT_FALSE(denied->focusedElement().ok());
    EXPECT_FALSE(SelectionBoundsProbe{denied}.bounds());
    // The total rises by one for two questions, since the second was answered from the kept
    // failure.
    EXPECT_EQ(ax->lookups, 2);

    // The next action looks again.
    ax->inner->readError.reset();
    // A fresh instance has nothing kept, so neither the earlier field nor the earlier failure
    // carries over.
    EXPECT_EQ(SelectionBoundsProbe{std::make_shared<FocusedFieldOnce>(ax)}.bounds(),
              QRectF(10, 20, 30, 14));
    EXPECT_EQ(ax->lookups, 3);
}

namespace {

// Stores the handlers it is given so that a test can call them as the platform would. The front
// application can be changed without firing an activation, which lets a test separate the two.
struct FakeObserving final : SelectionObserving {
    std::optional<Application> front = Application{100, "org.gnome.gedit", "Text Editor"};
    int refusals = 0;  // observe() refuses this many times
    std::function<void()> changed;
    std::function<void()> activated;
    int observeCalls = 0;

    std::optional<Application> frontmostApplication() override { return front; }
    // Differs from the default application's 100; a front application with this id is the program
    // itself.
    pid_t ownProcessId() const override { return 42; }
    Result<Ok, ObserveFailure> observe(pid_t, std::function<void()> handler) override {
        ++observeCalls;
        // Each refused call uses up one refusal, so with a value of 1 the second attempt succeeds.
        if (refusals > 0) {
            --refusals;
            return Failure{ObserveFailure{Stage::addNotification, -25204}};
        }
        changed = std::move(handler);
        return Ok{};
    }
    // Clears the change handler but keeps the activation handler. A copy of the change handler
    // taken earlier can still be called.
    void stopObserving() override { changed = nullptr; }
    void watchActivations(std::function<void()> handler) override { activated = std::move(handler); }
};

struct MonitorRig {
    LogCapture capture;
    std::shared_ptr<FakeAX> ax = std::make_shared<FakeAX>();
    std::shared_ptr<FakeObserving> platform = std::make_shared<FakeObserving>();
    ManualClock clock;
    std::vector<std::pair<std::string, SelectionOrigin>> reports;
    // Declared last and so destroyed first, while the clock, the platform and the report list it
    // works with still exist.
    std::unique_ptr<SelectionMonitor> monitor;

    MonitorRig() {
        app();
        ax->signature = AXFieldSignature{"AXTextArea", std::nullopt, std::nullopt};
        // Looks at the platform's front application at each reading, so the probe and the monitor
        // agree after a test changes it. An application without an identifier counts as none.
        auto probe = std::make_shared<SelectionOriginProbe>(ax, [this]() -> std::optional<FrontmostApp> {
            if (!platform->front || !platform->front->bundleID) return std::nullopt;
            return FrontmostApp{*platform->front->bundleID, platform->front->name.value_or("")};
        });
        // A read waits for 0.3 s without a further change.
        monitor = std::make_unique<SelectionMonitor>(ax, probe, platform, clock.function(), 0.3);
    }
    void start() {
        monitor->start([this](const std::string& text, const SelectionOrigin& origin) { reports.emplace_back(text, origin); });
    }
    // Matches a whole line, level included, and not a part of one.
    bool logged(const std::string& line) const {
        return std::find(capture.log->lines.begin(), capture.log->lines.end(), line) != capture.log->lines.end();
    }
};

}  // namespace

TEST(SelectionMonitor, ABurstOfChangesGivesOneReportAfterTheLastOne) {
    MonitorRig rig;
    rig.start();
    rig.ax->selection = "draft";
    // Changes come at 0, 0.1 and 0.2, and each one restarts the wait. The loop ends at 0.3, when
    // the last change is 0.1 old; the report is due at 0.5.
    for (int i = 0; i < 3; ++i) {
        rig.platform->changed();
        rig.clock.advance(0.1);
    }
    EXPECT_TRUE(rig.reports.empty());
    rig.clock.advance(0.2);
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.reports[0].first, "draft");
    EXPECT_EQ(rig.reports[0].second, (SelectionOrigin{"org.gnome.gedit", FieldKind::ordinary}));
    EXPECT_TRUE(rig.logged("info selection changed: text"));
    // The selected text is the user's and must not appear in any log line; the log says merely
    // that there was text.
    for (const auto& line : rig.capture.log->lines) EXPECT_EQ(line.find("draft"), std::string::npos);
}

TEST(SelectionMonitor, AnActivationDropsTheWaitingReadAndReportsEmptyText) {
    MonitorRig rig;
    rig.start();
    rig.ax->selection = "draft";
    // Leaves a read waiting that belongs to the first application. If it ran after the switch, its
    // text would be reported under the wrong one.
    rig.platform->changed();
    rig.platform->front = SelectionObserving::Application{200, "thunderbird", "Thunderbird"};
    rig.platform->activated();
    // Far past the delay, so a read that had survived the activation would show up as a second
    // report.
    rig.clock.advance(1);
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.reports[0].first, "");
    EXPECT_EQ(rig.reports[0].second.bundleID, "thunderbird");
    EXPECT_EQ(rig.monitor->lastObservedApp(), (SelectionMonitor::ObservedApp{"thunderbird", "Thunderbird"}));
}

TEST(SelectionMonitor, AFailedReadReportsNothingAndLaterReadsWork) {
    MonitorRig rig;
    rig.start();
    rig.ax->readError = CaptureError::systemFailure("AT-SPI call timed out");
    rig.platform->changed();
    rig.clock.advance(0.3);
    // A failed read must not be reported as empty text, which would look like a cleared selection.
    EXPECT_TRUE(rig.reports.empty());
    EXPECT_TRUE(rig.logged("error reading the selection failed: AT-SPI call timed out"));
    rig.ax->readError.reset();
    rig.platform->changed();
    rig.clock.advance(0.3);
    ASSERT_EQ(rig.reports.size(), 1u);
    // The fake has no selection set, and a successful read without one is reported as empty text.
    EXPECT_EQ(rig.reports[0].first, "");
}

TEST(SelectionMonitor, OwnProcessIsNotObservedButItsActivationIsReported) {
    MonitorRig rig;
    // The process id equals ownProcessId(), which is what keeps the monitor from attaching.
    rig.platform->front = SelectionObserving::Application{42, "com.vq.Quorvel", "Quorvel"};
    rig.start();
    EXPECT_EQ(rig.platform->observeCalls, 0);
    rig.platform->activated();
    // The report is there without advancing the clock: an activation reports at once, and the
    // start itself reported nothing.
    ASSERT_EQ(rig.reports.size(), 1u);
    EXPECT_EQ(rig.reports[0].second.bundleID, "com.vq.Quorvel");
}

TEST(SelectionMonitor, RetriesARefusedAttachmentThreeTimesThenGivesUp) {
    MonitorRig rig;
    rig.platform->refusals = 10;
    rig.start();
    // The first attempt comes from start() and three more from the retries. The fourth advance
    // shows that no further attempt follows.
    for (int i = 0; i < 4; ++i) rig.clock.advance(0.4);
    EXPECT_EQ(rig.platform->observeCalls, 4);
    EXPECT_TRUE(rig.logged("error giving up observing pid 100"));
    EXPECT_TRUE(rig.logged("error AXObserverAddNotification refused for org.gnome.gedit: -25204"));

    rig.platform->refusals = 0;
    rig.platform->activated();  // switching back starts again
    EXPECT_EQ(rig.platform->observeCalls, 5);
    EXPECT_TRUE(rig.platform->changed != nullptr);
}

TEST(SelectionMonitor, AChangeAfterStopReportsNothing) {
    MonitorRig rig;
    rig.start();
    // Kept before stop(), which clears the platform's handler. It plays a notification that was
    // already on its way when observing ended.
    auto changed = rig.platform->changed;
    rig.monitor->stop();
    changed();
    rig.clock.advance(1);
    EXPECT_TRUE(rig.reports.empty());
}

TEST(SelectionMonitor, AnApplicationWithoutAnIdentifierIsObservedButNotRemembered) {
    MonitorRig rig;
    rig.start();
    rig.platform->front = SelectionObserving::Application{300, std::nullopt, std::nullopt};
    rig.platform->activated();
    // The second attempt is for process 300: the process id is enough for observing, and the
    // identifier is needed only for the log and the remembered application.
    EXPECT_EQ(rig.platform->observeCalls, 2);
    EXPECT_TRUE(rig.platform->changed != nullptr);
    EXPECT_TRUE(rig.logged("info observing ?"));
    // The earlier application stays, because an entry without an identifier would be of no use
    // later.
    EXPECT_EQ(rig.monitor->lastObservedApp(), (SelectionMonitor::ObservedApp{"org.gnome.gedit", "Text Editor"}));
}

TEST(SelectionMonitor, AStaleRetryDoesNothing) {
    // The retry wakes up after the user moved on, or after an observer was attached meanwhile.
    const std::vector<std::function<void(MonitorRig&)>> meanwhile{
        [](MonitorRig& rig) { rig.platform->front = SelectionObserving::Application{200, "thunderbird", "Mail"}; },
        [](MonitorRig& rig) { rig.platform->activated(); },
    };
    for (const auto& happen : meanwhile) {
        MonitorRig rig;
        rig.platform->refusals = 1;
        rig.start();
        ASSERT_EQ(rig.platform->observeCalls, 1);
        happen(rig);
        // Taken after the event, because the activation makes an attempt of its own that must not
        // be mistaken for the retry's.
        const int callsBefore = rig.platform->observeCalls;
        rig.clock.advance(0.4);
        EXPECT_EQ(rig.platform->observeCalls, callsBefore);
    }
}
