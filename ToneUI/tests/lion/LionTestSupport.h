/*
 * Builds tones and captured selections from a few arguments, filling the remaining fields with
 * fixed values, and supplies the fixture that makes sure a Qt application exists.
 */
#pragma once
// Small values shared by the lion's tests.

#include "ToneCapture/CaptureChain.h"
#include "ToneCore/Tone.h"
#include "ToneUITesting/CoroutineTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace tone::testing {

inline Tone makeTone(std::string id, std::string title = "", bool needsLanguage = false,
                     std::string emoji = "🙂") {
    Tone tone;
    tone.id = ToneID{id};
    tone.emoji = std::move(emoji);
    // An empty title falls back to the id, so makeTone("a") is titled "a". The id is copied, not
    // moved, because the instruction below still needs it.
    tone.title = title.empty() ? id : std::move(title);
    tone.instruction = "Rewrite " + id;
    tone.origin = ToneOrigin::builtIn;
    tone.needsTargetLanguage = needsLanguage;
    return tone;
}

inline CapturedSelection selectionOf(std::string text, std::string app = "Mail") {
    const std::string bundle = "org.example." + app;
    return CapturedSelection::unchecked(std::move(text), ReplacementHandle::unavailable(),
                                        CaptureContext{app, bundle});
}

/// Every test that touches Qt or coroutines starts from this fixture.
class QtTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
};

}  // namespace tone::testing
