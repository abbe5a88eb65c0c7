/*
 * Turns the engine settings into providers and streams one rewrite through them.
 * EngineRewriter::rewrite copies the settings into an EnginePlan, and its worker gives that plan
 * to engineParts, which calls makeProvider for the primary and, if one is chosen, the fallback.
 * The engine's events are then passed on one by one to the outer stream. The plan is the only way
 * settings reach the worker, so anything new that a provider needs from them must be added there.
 */
#include "EngineRewriter.h"

#include "ToneEngine/CLIRewriteProvider.h"
#include "ToneEngine/HTTPProviderFactory.h"
#include "ToneEngine/LocalModelProvider.h"
#include "ToneEngine/ProcessCLIRunner.h"
#include "ToneEngine/ProviderIdentity.h"
#include "ToneStorage/SettingsStore.h"

#include <QDir>

#include <unistd.h>

#include <cstdlib>

namespace tone {
namespace {

// The sources whose models fromSettings copies. One left out would have no entry in the plan, and
// makeProvider would then pass an empty model name.
constexpr ModelSource allSources[] = {ModelSource::onDevice, ModelSource::anthropic,
                                      ModelSource::openAI, ModelSource::claudeCode,
                                      ModelSource::codex};

// Together with agentOf this sorts the sources: one that neither function recognises, such as
// onDevice, is built by the local maker.
std::optional<CloudVendor> cloudVendorOf(ModelSource source) {
    if (source == ModelSource::anthropic) return CloudVendor::anthropic;
    if (source == ModelSource::openAI) return CloudVendor::openAI;
    return std::nullopt;
}

std::optional<CLIVendor> agentOf(ModelSource source) {
    if (source == ModelSource::claudeCode) return CLIVendor::claudeCode;
    if (source == ModelSource::codex) return CLIVendor::codex;
    return std::nullopt;
}

// An unset USER and an empty one both give an empty string.
std::string userName() {
    if (const char* user = std::getenv("USER"); user && *user) return user;
    return {};
}

}  // namespace

// Copies the model of each listed source and the path of both agents, not just the chosen ones, so
// makeProvider can serve primary and fallback from the same plan.
EnginePlan EnginePlan::fromSettings(const SettingsStore& settings) {
    EnginePlan plan;
    plan.primary = settings.primarySource();
    plan.fallback = settings.fallbackSource();
    for (ModelSource source : allSources) plan.models[source] = settings.cloudModel(source);
    for (CLIVendor vendor : {CLIVendor::claudeCode, CLIVendor::codex})
        plan.agentPaths[vendor] = settings.cliPaths()[vendor];
    return plan;
}

ProviderMakers ProviderMakers::real() {
    ProviderMakers makers;
    makers.local = [](const std::string& model) -> std::shared_ptr<const RewriteProvider> {
        // An empty model name is passed on as no choice at all, not as a model called "".
        return std::make_shared<LocalModelProvider>(
            ProviderID::foundationModels, model.empty() ? std::nullopt : std::optional(model),
            defaultHTTPTransport(), sharedModelListing());
    };
    makers.cloud = [](CloudVendor vendor, std::string key, std::string model) {
        return CloudProviderFactory::make(vendor, std::move(key), std::move(model));
    };
    makers.agent = [](CLIVendor vendor, const std::optional<std::string>& path,
                      std::string model) -> std::shared_ptr<const RewriteProvider> {
        const std::string home = QDir::homePath().toStdString();
        const CLILocator locator{home};
        // The agent is located each time the maker runs, which for a rewrite is on the worker, so
        // a path changed in the settings counts from the next rewrite.
        return std::make_shared<CLIRewriteProvider>(vendor, locator.locate(vendor, path),
                                                    std::move(model), home, userName(),
                                                    std::make_shared<ProcessCLIRunner>());
    };
    return makers;
}

// The source decides what is read: only a cloud vendor touches the key store, so agents and the
// local model can be built without any key.
BuiltProvider makeProvider(ModelSource source, const EnginePlan& plan, const APIKeyStoring& keys,
                           const ProviderMakers& makers) {
    const auto model = plan.models.count(source) ? plan.models.at(source) : std::string();
    if (const auto vendor = cloudVendorOf(source)) {
        KeyReadResult read = keys.readFailure(*vendor);
        // Leaves before the cloud maker runs, so the key is dereferenced only when present. The
        // failure may itself be empty, which callers must not take for success: the null provider
        // is the sign.
        if (!read.key) return {nullptr, std::move(read.failure)};
        return {makers.cloud(*vendor, std::move(*read.key), model), std::nullopt};
    }
    if (const auto agent = agentOf(source)) {
        // The plan is const, so find is used instead of indexing; a missing entry and an entry
        // without a path both reach the maker as nullopt.
        const auto found = plan.agentPaths.find(*agent);
        return {makers.agent(*agent, found == plan.agentPaths.end() ? std::nullopt : found->second,
                             model),
                std::nullopt};
    }
    return {makers.local(model), std::nullopt};
}

EngineParts engineParts(const EnginePlan& plan, const APIKeyStoring& keys,
                        const ProviderMakers& makers) {
    EngineParts parts;
    BuiltProvider primary = makeProvider(plan.primary, plan, keys, makers);
    // Carries the key failure into the engine under the source's own provider id, so the primary
    // pointer can be used without a null test.
    parts.primary = primary.provider ? primary.provider
                                     : std::make_shared<UnbuiltProvider>(providerID(plan.primary),
                                                                         primary.failure);
    // A fallback that cannot be built does not stop the primary. If its key is simply absent,
    // provider and failure are both empty, the same result as having no fallback chosen.
    if (plan.fallback) {
        BuiltProvider fallback = makeProvider(*plan.fallback, plan, keys, makers);
        parts.fallback = fallback.provider;
        parts.fallbackUnavailable = fallback.failure;
    }
    return parts;
}

// The settings are not owned: the pointer must be non-null and stay valid for as long as rewrite
// can be called.
EngineRewriter::EngineRewriter(const SettingsStore* settings, std::shared_ptr<APIKeyStoring> keys,
                               std::shared_ptr<const LanguageDetecting> detector,
                               ProviderMakers makers)
    : settings_(settings),
      keys_(std::move(keys)),
      detector_(std::move(detector)),
      makers_(std::move(makers)) {}

RewriteStream EngineRewriter::rewrite(const TransformRequest& request) {
    // The settings are read here, on the main thread; the keyring is read on the worker.
    EnginePlan plan = EnginePlan::fromSettings(*settings_);
    // Everything is captured by value and this is not, so the stream can go on after the rewriter
    // is gone, and later settings changes do not affect a running rewrite.
    return RewriteStream::run([plan = std::move(plan), keys = keys_, detector = detector_,
                               makers = makers_, request](RewriteStream::Producer& producer) {
        const EngineParts parts = engineParts(plan, *keys, makers);
        const RewriteEngine engine(parts.primary, parts.fallback, parts.fallbackUnavailable,
                                   detector);
        RewriteStream inner = engine.rewrite(request);
        for (;;) {
            // Waiting with the outer stream's stop token lets a stop there reach the wait on the
            // inner stream.
            auto event = inner.next(producer.stopToken());
            if (auto* element = std::get_if<RewriteEvent>(&event)) {
                // False means the outer stream takes no more events; returning also destroys the
                // inner stream, before the engine and providers declared ahead of it.
                if (!producer.yield(std::move(*element))) return;
            } else if (auto* error = std::get_if<TransformError>(&event)) {
                producer.fail(std::move(*error));
                return;
            } else {
                // Neither an event nor an error is left, so the inner stream has ended and the
                // outer one ends normally with it.
                return;
            }
        }
    });
}

}  // namespace tone
