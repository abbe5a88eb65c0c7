/*
 * Walks evaluateContextDecision through inputs where several conditions fail together, to fix
 * which one is reported: the setting, then the filter, then screen recording, then the model and
 * key. Capture results when they all pass. A second test ties the decisions to their raw strings
 * in both directions.
 */
#include "ToneCore/ContextDecision.h"

#include <gtest/gtest.h>

using namespace tone;

TEST(ContextDecision, FirstFailingTestWins) {
    constexpr auto allowed = FilterDecision::allowed;
    const std::optional<std::string_view> model = "claude-haiku-4-5";
    const std::optional<std::string_view> none;
    struct Case {
        const char* label;
        bool enabled;
        FilterDecision filter;
        bool screen;
        std::optional<std::string_view> model;
        // True when a key is available. A missing key is reported as noModelConfigured, the same
        // answer as a missing model.
        bool key;
        ContextDecision expected;
    };
    // Rows with more than one failure prove the order. With the setting off, the app blocked and
    // no model, the answer is disabledBySetting. The three blocking filter values all become
    // blockedByApp, and an empty model name counts as none.
    const Case cases[] = {
        {"everything allows", true, allowed, true, model, true, ContextDecision::capture},
        {"off and app blocked", false, FilterDecision::blockedByApp, false, none, false,
         ContextDecision::disabledBySetting},
        {"app blocked, screen denied", true, FilterDecision::blockedByApp, false, model, true,
         ContextDecision::blockedByApp},
        {"password field", true, FilterDecision::blockedBySecureField, true, model, true,
         ContextDecision::blockedByApp},
        {"search field", true, FilterDecision::blockedByFieldKind, true, model, true,
         ContextDecision::blockedByApp},
        {"screen denied, no model", true, allowed, false, none, false,
         ContextDecision::screenRecordingDenied},
        {"key, empty model", true, allowed, true, std::string_view(""), true,
         ContextDecision::noModelConfigured},
        {"key, no model", true, allowed, true, none, true, ContextDecision::noModelConfigured},
        {"model, no key", true, allowed, true, model, false, ContextDecision::noModelConfigured},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(evaluateContextDecision(c.enabled, c.filter, c.screen, c.model, c.key),
                  c.expected)
            << c.label;
    }
}

TEST(ContextDecision, RawValues) {
    // Must follow the order of allContextDecisions and be as long, because the loop below uses one
    // index for both.
    const char* names[] = {"capture", "disabledBySetting", "blockedByApp", "screenRecordingDenied",
                           "noModelConfigured"};
    for (std::size_t i = 0; i < allContextDecisions.size(); ++i) {
        EXPECT_EQ(rawValue(allContextDecisions[i]), names[i]);
        EXPECT_EQ(contextDecisionFromRawValue(names[i]), allContextDecisions[i]);
    }
    EXPECT_EQ(rawValue(FilterDecision::blockedByFieldKind), "blockedByFieldKind");
}
