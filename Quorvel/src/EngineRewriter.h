#pragma once
// The shell's engine adapter: for every rewrite it reads the engine choice from the settings
// (on the main thread, at the moment of the call), then on a worker thread reads the API keys
// from the keyring, builds the primary and fallback providers and runs the rewrite engine.

#include "ToneCore/CLIVendor.h"
#include "ToneCore/ModelSource.h"
#include "ToneEngine/CLILocator.h"
#include "ToneEngine/RewriteEngine.h"
#include "ToneStorage/APIKeyStoring.h"
#include "ToneUI/lion/RewriteSession.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tone {

class SettingsStore;

/// What one rewrite needs of the settings, read on the main thread.
struct EnginePlan {
    ModelSource primary = ModelSource::onDevice;
    std::optional<ModelSource> fallback;
    std::map<ModelSource, std::string> models;                   // cloudModel(for:) of each source
    std::map<CLIVendor, std::optional<std::string>> agentPaths;  // configured path of each agent

    static EnginePlan fromSettings(const SettingsStore& settings);
};

/// How each kind of provider is made; the product's makers are `ProviderMakers::real()`.
struct ProviderMakers {
    std::function<std::shared_ptr<const RewriteProvider>(const std::string& model)> local;
    std::function<std::shared_ptr<const RewriteProvider>(CloudVendor, std::string key,
                                                         std::string model)>
        cloud;
    std::function<std::shared_ptr<const RewriteProvider>(
        CLIVendor, const std::optional<std::string>& path, std::string model)>
        agent;

    static ProviderMakers real();
};

/// A provider that could be built, or why none could (none: simply no key).
struct BuiltProvider {
    std::shared_ptr<const RewriteProvider> provider;
    std::optional<TransformError> failure;
};

struct EngineParts {
    std::shared_ptr<const RewriteProvider> primary;  // never null: an UnbuiltProvider stands in
    std::shared_ptr<const RewriteProvider> fallback;
    std::optional<TransformError> fallbackUnavailable;
};

/// Reads keys (blocking on the keyring): call on a worker thread.
BuiltProvider makeProvider(ModelSource source, const EnginePlan& plan, const APIKeyStoring& keys,
                           const ProviderMakers& makers);
EngineParts engineParts(const EnginePlan& plan, const APIKeyStoring& keys,
                        const ProviderMakers& makers);

class EngineRewriter final : public PanelRewriting {
public:
    EngineRewriter(const SettingsStore* settings, std::shared_ptr<APIKeyStoring> keys,
                   std::shared_ptr<const LanguageDetecting> detector,
                   ProviderMakers makers = ProviderMakers::real());

    RewriteStream rewrite(const TransformRequest& request) override;

private:
    const SettingsStore* settings_;
    std::shared_ptr<APIKeyStoring> keys_;
    std::shared_ptr<const LanguageDetecting> detector_;
    ProviderMakers makers_;
};

}  // namespace tone
