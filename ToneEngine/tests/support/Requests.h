/*
 * Builds tones and a transform request from fixed sample values, so a test states just the text
 * and, where it matters, the tone.
 */
#pragma once
// Requests for tests.

#include <string>

#include "ToneCore/TransformRequest.h"

namespace tone::testing {

inline Tone softerTone() {
    return Tone{ToneID{"softer"}, "\xF0\x9F\x98\x8A", "Softer", "Make it kinder.", ToneOrigin::builtIn, false};
}

inline Tone translateTone() {
    return Tone{ToneID{"translate"}, "\xF0\x9F\x8C\x90", "Translate", "Translate it.", ToneOrigin::builtIn, true};
}

inline TransformRequest request(std::string text, Tone tone = softerTone()) {
    // The four optional members stay unset.
    return TransformRequest{std::move(text), std::move(tone), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace tone::testing
