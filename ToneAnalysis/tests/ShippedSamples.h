// Helpers shared by the tests of the shipped lists: how a verdict is shown when a message
// reads wrong, and the check that a table of messages all read at one level.
#pragma once

#include "ToneAnalysis/LexiconToneAnalyzer.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace tone::shipped {

struct Message {
    const char* language;
    const char* text;
};

inline std::string describe(const ToneVerdict& v) {
    std::string out = std::string(rawValue(v.level)) + " [";
    for (const auto& s : v.signals)
        out += std::string(rawValue(s.kind)) + ":" + s.evidence.value_or("-") + " ";
    return out + "]";
}

inline bool has(const ToneVerdict& v, ToneSignal::Kind kind) {
    for (const auto& s : v.signals)
        if (s.kind == kind) return true;
    return false;
}

// Every message of `messages` reads exactly at `level` in its own language.
inline void expectLevel(std::span<const Message> messages, ToneVerdict::Level level) {
    const LexiconToneAnalyzer analyzer;
    for (const auto& message : messages) {
        const auto verdict = analyzer.analyze(message.text, message.language);
        EXPECT_EQ(verdict.level, level) << message.text << " -> " << describe(verdict);
    }
}

}  // namespace tone::shipped
