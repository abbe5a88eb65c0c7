#pragma once
// The back-end identity that an API vendor or an engine source stands for.

#include "ToneCore/ModelSource.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

/// anthropic -> anthropic, openAI -> openAI.
ProviderID providerID(CloudVendor vendor);

/// onDevice -> foundationModels, anthropic -> anthropic, openAI -> openAI,
/// claudeCode -> claudeCodeCLI, codex -> codexCLI.
ProviderID providerID(ModelSource source);

}  // namespace tone
