#pragma once
// Whether the conversation around a selection may be read from a window picture, or the first
// reason that forbids it.

#include <array>
#include <optional>
#include <string_view>

#include "ToneCore/AppFilter.h"

namespace tone {

enum class ContextDecision {
    capture,
    disabledBySetting,
    blockedByApp,
    screenRecordingDenied,
    noModelConfigured,
};

inline constexpr std::array<ContextDecision, 5> allContextDecisions{
    ContextDecision::capture, ContextDecision::disabledBySetting, ContextDecision::blockedByApp,
    ContextDecision::screenRecordingDenied, ContextDecision::noModelConfigured};

std::string_view rawValue(ContextDecision decision);
std::optional<ContextDecision> contextDecisionFromRawValue(std::string_view raw);

/// First failing test wins: the setting, the per-application decision (taken with an implicit
/// request), the Screen Recording grant, a stored key, then a non-empty context model.
ContextDecision evaluateContextDecision(bool contextEnabled, FilterDecision filter,
                                        bool screenRecordingGranted,
                                        std::optional<std::string_view> model, bool hasCredentials);

}  // namespace tone
