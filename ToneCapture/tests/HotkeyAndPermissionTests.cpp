/*
 * Checks key combinations, the registration of a global hotkey, and the prompting, revoking and
 * waiting around accessibility permission, without a real key grab or desktop dialog. The hotkey
 * tests drive GlobalHotkey through a fake backend that keeps the installed handler and lets the
 * test press the key itself. The permission tests build an authorization from lambdas over local
 * variables, so a test can flip trust or count prompts while the object is in use. Waiting is
 * tested with injected sleeps that return at once and are counted instead of timed.
 */
#include "ToneCapture/AccessibilityBus.h"
#include "ToneCapture/GlobalHotkey.h"
#include "ToneCapture/Permissions.h"

#include "Fakes.h"

#include <gtest/gtest.h>

using namespace tone;
using namespace tone::test;

TEST(KeyCombo, DefaultIsCtrlShiftT) {
    const auto combo = KeyCombo::defaultCombo();
    EXPECT_EQ(combo.keyCode, 17);
    // 0x120000 is two flag bits, 0x100000 and 0x20000, matching the two modifiers in the display
    // string.
    EXPECT_EQ(combo.rawModifiers, 0x120000u);
    EXPECT_EQ(combo.displayString(), "Ctrl+Shift+T");
    EXPECT_EQ(combo.x11Modifiers(), (1u << 2) | 1u);  // ControlMask | ShiftMask
    // The keysym is the lowercase letter although the display string shows a capital T.
    EXPECT_EQ(combo.keysym(), 't');
}

TEST(KeyCombo, ModifiersShowInAFixedOrderAndLockFlagsAreDropped) {
    const std::uint64_t capsLock = 0x10000, function = 0x800000;
    // The flags are combined in another order than they are displayed in, and Caps Lock is added
    // to show that it leaves no trace in the text.
    const KeyCombo all{0, KeyCombo::shiftFlag | KeyCombo::commandFlag | KeyCombo::optionFlag | KeyCombo::controlFlag | capsLock};
    EXPECT_EQ(all.displayString(), "Super+Ctrl+Alt+Shift+A");
    EXPECT_EQ(KeyCombo({0, capsLock | function}).displayString(), "A");
    EXPECT_EQ(KeyCombo({0, capsLock | function}).x11Modifiers(), 0u);
    EXPECT_EQ(KeyCombo::keyName(49), "Space");
    // A key code without a name falls back to "Key" and its number.
    EXPECT_EQ(KeyCombo::keyName(96), "Key 96");
    EXPECT_EQ(KeyCombo::keyName(36), "Return");
}

TEST(KeyCombo, Json) {
    const auto combo = KeyCombo::defaultCombo();
    EXPECT_EQ(KeyCombo::fromJson(combo.toJson()).value(), combo);
    // Parsing is strict: a missing field fails here, and a number given as a string fails in the
    // next check.
    EXPECT_FALSE(KeyCombo::fromJson(nlohmann::json{{"keyCode", 17}}).ok());
    EXPECT_FALSE(KeyCombo::fromJson(nlohmann::json{{"keyCode", "17"}, {"rawModifiers", 0}}).ok());
}

namespace {

// Stands in for the window system: it keeps the handler and the ids it is given, and a press gets
// through only while a handler is installed and the last registration succeeded.
struct FakeBackend final : HotkeyBackend {
    std::function<void(std::uint32_t)> press;
    std::vector<std::uint32_t> registeredIds;
    std::int32_t registerStatus = 0;
    bool grabbed = false;

    std::int32_t installHandler(std::function<void(std::uint32_t)> onPress) override {
        press = std::move(onPress);
        return 0;
    }
    void removeHandler() override { press = nullptr; }
    std::int32_t registerKey(const KeyCombo&, std::uint32_t id) override {
        registeredIds.push_back(id);
        grabbed = registerStatus == 0;
        return registerStatus;
    }
    void unregisterKey() override { grabbed = false; }
    void pressKey() {
        // Reports the newest id. `grabbed` becomes true only after an id was stored, so the list
        // is not empty here.
        if (press && grabbed) press(registeredIds.back());
    }
};

}  // namespace

TEST(GlobalHotkey, RegistrationsAreNumberedAndTheNewestReplacesTheOld) {
    auto backend = std::make_shared<FakeBackend>();
    GlobalHotkey hotkey(backend);
    int first = 0, second = 0;
    ASSERT_TRUE(hotkey.registerCombo(KeyCombo::defaultCombo(), [&] { ++first; }).ok());
    ASSERT_TRUE(hotkey.registerCombo(KeyCombo::defaultCombo(), [&] { ++second; }).ok());
    ASSERT_EQ(backend->registeredIds.size(), 2u);
    // Consecutive ids let a press be told apart from one that belongs to an earlier registration.
    EXPECT_EQ(backend->registeredIds[1], backend->registeredIds[0] + 1);
    backend->pressKey();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    hotkey.unregister();
    backend->pressKey();
    EXPECT_EQ(second, 1);
}

TEST(GlobalHotkey, AGrabHeldByAnotherClientFailsAndLeavesNothingRegistered) {
    auto backend = std::make_shared<FakeBackend>();
    backend->registerStatus = 10;  // BadAccess
    GlobalHotkey hotkey(backend);
    auto result = hotkey.registerCombo(KeyCombo::defaultCombo(), [] {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), HotkeyError::registrationFailed(10));
    EXPECT_FALSE(hotkey.isRegistered());
    // The failed registration must also leave no handler in the backend, besides reporting itself
    // as not registered.
    EXPECT_EQ(backend->press, nullptr);
}

namespace {

// `prompts` and `trusted` are captured by reference, so they must outlive the returned object, and
// later changes to `trusted` are seen by it. `revokeWorks` is copied and fixed for its lifetime.
AccessibilityAuthorization authorization(int& prompts, bool& trusted, bool revokeWorks) {
    AccessibilityAuthorization auth;
    auth.isTrusted = [&trusted] { return trusted; };
    auth.prompt = [&prompts] { ++prompts; };
    auth.openSettings = [] {};
    auth.revoke = [revokeWorks]() -> Result<Ok, AccessibilityResetError> {
        if (revokeWorks) return Ok{};
        return Failure{AccessibilityResetError::toolMissing()};
    };
    return auth;
}

}  // namespace

TEST(AccessibilityAuthorization, PromptsOnceUntilASuccessfulRevoke) {
    int prompts = 0;
    bool trusted = false;
    auto failing = authorization(prompts, trusted, false);
    failing.promptIfNeeded();
    failing.promptIfNeeded();
    EXPECT_FALSE(failing.revokeAccess().ok());
    failing.promptIfNeeded();
    // Only the first call prompted: the second was suppressed, and the failed revoke did not
    // re-arm the prompt.
    EXPECT_EQ(prompts, 1);

    auto working = authorization(prompts, trusted, true);
    working.promptIfNeeded();
    EXPECT_TRUE(working.revokeAccess().ok());
    working.promptIfNeeded();
    // The new object starts with its own unused prompt, and its successful revoke allows another:
    // 1 + 1 + 1 = 3.
    EXPECT_EQ(prompts, 3);
}

TEST(AccessibilityAuthorization, OutlivingTheBusMeansNoAccessAndNothingToReset) {
    auto bus = std::make_shared<AccessibilityBus>(std::filesystem::path("/nonexistent/marker"), 50);
    bool asked = false;
    auto auth = AccessibilityBus::authorization(bus, [&asked] { return asked = true; });
    // Drops the test's reference to the bus. The authorization must then report denial and fail
    // the revoke, without running the callback that would set `asked`.
    bus.reset();
    EXPECT_EQ(auth.status(), AccessibilityAuthorization::Status::denied);
    auth.promptIfNeeded();
    EXPECT_FALSE(asked);
    auth.openSystemSettings();
    const auto revoked = auth.revokeAccess();
    ASSERT_FALSE(revoked.ok());
    EXPECT_EQ(revoked.error(), AccessibilityResetError::toolMissing());
}

TEST(AccessibilityAuthorization, WaitForTrustPollsWithTheInjectedSleep) {
    int prompts = 0;
    bool trusted = true;
    auto auth = authorization(prompts, trusted, true);
    RecordingSleep sleep;
    EXPECT_TRUE(run(auth.waitForTrust(0.25, 1.0, sleep.function())));
    EXPECT_TRUE(sleep.slept->empty());

    trusted = false;
    // With a timeout of 0 the wait gives up without sleeping even once.
    EXPECT_FALSE(run(auth.waitForTrust(0.25, 0, sleep.function())));
    EXPECT_TRUE(sleep.slept->empty());

    auto grantedOnThirdSleep = std::make_shared<int>(0);
    auto counting = [grantedOnThirdSleep, &trusted](double) -> QCoro::Task<> {
        if (++*grantedOnThirdSleep == 3) trusted = true;
        co_return;
    };
    EXPECT_TRUE(run(auth.waitForTrust(0.25, 1.0, counting)));
    // Trust turns true during the third sleep and is noticed before a fourth.
    EXPECT_EQ(*grantedOnThirdSleep, 3);

    trusted = false;
    *grantedOnThirdSleep = -100;
    EXPECT_FALSE(run(auth.waitForTrust(0.25, 1.0, counting)));
    // Polling every 0.25 for 1.0 gives 1.0 / 0.25 = 4 sleeps, so the counter goes from -100 to -96
    // and never reaches the 3 that would grant trust.
    EXPECT_EQ(*grantedOnThirdSleep, -96);  // four sleeps
}

TEST(AccessibilityResetError, MessagesAndEquality) {
    EXPECT_EQ(AccessibilityResetError::toolFailed(1).message(),
              "Turning accessibility off exited with status 1. Revoke the permission in the desktop's settings instead.");
    EXPECT_EQ(AccessibilityResetError::toolMissing().message(),
              "Quorvel did not turn accessibility on, so it can only be turned off in the desktop's settings.");
    // Equality covers the exit status as well as the kind of error: status 2 equals 2 but not 1.
    EXPECT_EQ(AccessibilityResetError::toolFailed(2), AccessibilityResetError::toolFailed(2));
    EXPECT_FALSE(AccessibilityResetError::toolFailed(1) == AccessibilityResetError::toolFailed(2));
    EXPECT_EQ(AccessibilityResetError::toolMissing(), AccessibilityResetError::toolMissing());
}
