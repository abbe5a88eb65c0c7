#include "ToneCore/ContextDecision.h"

#include "ToneCore/JsonRead.h"

namespace tone {
namespace {

constexpr jsonread::RawValueTable<ContextDecision, 5> kDecisions{
    "ContextDecision",
    {"capture", "disabledBySetting", "blockedByApp", "screenRecordingDenied", "noModelConfigured"}};

}  // namespace

std::string_view rawValue(ContextDecision decision) {
    return kDecisions.raw(decision);
}

std::optional<ContextDecision> contextDecisionFromRawValue(std::string_view raw) {
    return kDecisions.find(raw);
}

ContextDecision evaluateContextDecision(bool contextEnabled, FilterDecision filter,
                                        bool screenRecordingGranted,
                                        std::optional<std::string_view> model,
                                        bool hasCredentials) {
    if (!contextEnabled) return ContextDecision::disabledBySetting;
    if (filter != FilterDecision::allowed) return ContextDecision::blockedByApp;
    if (!screenRecordingGranted) return ContextDecision::screenRecordingDenied;
    if (!hasCredentials) return ContextDecision::noModelConfigured;
    if (!model || model->empty()) return ContextDecision::noModelConfigured;
    return ContextDecision::capture;
}

}  // namespace tone
