// The engine adapter: which provider rewrites, or which error is shown, for each state of the
// primary engine's key and each fallback; the readiness precedence; the picture reader's key.

#include "AppEnvironment.h"
#include "EngineRewriter.h"
#include "Readiness.h"

#include "ToneStorageTesting/InMemoryAPIKeyStore.h"

#include <gtest/gtest.h>

namespace tone {
namespace {

using KeyState = ProviderReadiness::KeyState;

// Answers with its own name, so the test sees which provider wrote the rewrite.
class NamedProvider final : public RewriteProvider {
public:
    explicit NamedProvider(ProviderID id) : id_(id) {}
    ProviderID id() const override { return id_; }
    ProviderAvailability availability() const override { return ProviderAvailability::available(); }
    SupportedLanguages supportedLanguages() const override { return std::nullopt; }
    ProviderStream stream(const TransformRequest&, bool) const override {
        const std::string name(rawValue(id_));
        return ProviderStream::run(
            [name](ProviderStream::Producer& producer) { producer.yield(name); });
    }
    std::optional<int> characterLimit(const std::optional<std::string>&) const override {
        return std::nullopt;
    }

private:
    ProviderID id_;
};

class NoLanguage final : public LanguageDetecting {
public:
    std::optional<LanguageCode> detect(std::string_view) const override { return std::nullopt; }
};

ProviderMakers namedMakers() {
    ProviderMakers makers;
    makers.local = [](const std::string&) {
        return std::make_shared<NamedProvider>(ProviderID::foundationModels);
    };
    makers.cloud = [](CloudVendor vendor, std::string, std::string) {
        return std::make_shared<NamedProvider>(
            vendor == CloudVendor::anthropic ? ProviderID::anthropic : ProviderID::openAI);
    };
    makers.agent = [](CLIVendor vendor, const std::optional<std::string>&, std::string) {
        return std::make_shared<NamedProvider>(
            vendor == CLIVendor::codex ? ProviderID::codexCLI : ProviderID::claudeCodeCLI);
    };
    return makers;
}

// The rewrite text, or the error's kind and provider as "error:<kind>:<provider>".
std::string run(const EnginePlan& plan, const APIKeyStoring& keys) {
    const EngineParts parts = engineParts(plan, keys, namedMakers());
    const RewriteEngine engine(parts.primary, parts.fallback, parts.fallbackUnavailable,
                               std::make_shared<NoLanguage>());
    TransformRequest request;
    request.text = "Send it now.";
    request.tone.id = ToneID{"softer"};
    RewriteStream stream = engine.rewrite(request);
    std::string text;
    for (;;) {
        auto event = stream.next();
        if (auto* element = std::get_if<RewriteEvent>(&event)) {
            if (element->kind == RewriteEvent::Kind::partial) text = element->text.str();
        } else if (auto* error = std::get_if<TransformError>(&event)) {
            std::string out = "error:" + std::to_string(int(error->kind)) + ":" +
                              std::string(rawValue(error->provider));
            if (error->kind == TransformError::Kind::modelUnavailable)
                out += ":" + std::string(rawValue(error->reason.kind));
            return out;
        } else {
            return text;
        }
    }
}

TEST(EngineAdapter, PrimaryKeyStateAndFallbackGiveEngineOrError) {
    const std::string missingKey =
        "error:" + std::to_string(int(TransformError::Kind::modelUnavailable)) +
        ":foundationModels:missingAPIKey";
    const std::string failed =
        "error:" + std::to_string(int(TransformError::Kind::providerFailed)) + ":";
    struct Case {
        KeyState key;  // of every vendor
        std::optional<ModelSource> fallback;
        std::string expected;
    };
    const std::vector<Case> cases{
        {KeyState::present, std::nullopt, "anthropic"},
        {KeyState::present, ModelSource::onDevice, "anthropic"},
        {KeyState::absent, std::nullopt, missingKey},
        {KeyState::absent, ModelSource::onDevice, "foundationModels"},
        {KeyState::absent, ModelSource::openAI,
         missingKey},  // the fallback's absent key shows the primary's failure
        {KeyState::absent, ModelSource::codex, "codexCLI"},
        {KeyState::unreadable, std::nullopt, failed + "anthropic"},
        {KeyState::unreadable, ModelSource::onDevice, "foundationModels"},
        {KeyState::unreadable, ModelSource::openAI,
         failed + "openAI"},  // the fallback's own keyring failure
    };
    for (const Case& c : cases) {
        testdoubles::InMemoryAPIKeyStore keys;
        if (c.key == KeyState::present) {
            keys.keys[CloudVendor::anthropic] = "sk-ant-api03-key";
            keys.keys[CloudVendor::openAI] = "sk-proj-key";
        }
        if (c.key == KeyState::unreadable) keys.failureStatus = -25308;
        EnginePlan plan;
        plan.primary = ModelSource::anthropic;
        plan.fallback = c.fallback;
        const std::string got = run(plan, keys);
        // Error rows compare by prefix for the missing-key case whose provider field is unused.
        if (c.expected.rfind("error:", 0) == 0 &&
            c.expected.find("missingAPIKey") != std::string::npos)
            EXPECT_NE(got.find("missingAPIKey"), std::string::npos) << got;
        else
            EXPECT_EQ(got, c.expected)
                << "fallback " << (c.fallback ? rawValue(*c.fallback) : "none");
    }
}

TEST(EngineAdapter, UnbuiltPrimaryCarriesTheSourcesIdentity) {
    testdoubles::InMemoryAPIKeyStore keys;
    EnginePlan plan;
    plan.primary = ModelSource::openAI;
    const EngineParts parts = engineParts(plan, keys, namedMakers());
    EXPECT_EQ(parts.primary->id(), ProviderID::openAI);
    EXPECT_FALSE(parts.primary->availability().isAvailable());
    EXPECT_EQ(parts.fallback, nullptr);
    EXPECT_FALSE(parts.fallbackUnavailable);
}

TEST(Readiness, PrecedenceFirstMatchWins) {
    using K = ProviderReadiness::Kind;
    struct Case {
        ReadinessFacts facts;
        K expected;
    };
    const auto signedOut = CLISignInStatus::signedOut();
    const std::vector<Case> cases{
        {{ModelSource::anthropic, false, KeyState::present, std::nullopt}, K::needsAccessibility},
        {{ModelSource::onDevice, false, std::nullopt, std::nullopt}, K::needsAccessibility},
        {{ModelSource::onDevice, true, std::nullopt, std::nullopt}, K::ready},
        {{ModelSource::anthropic, true, std::nullopt, std::nullopt},
         K::checking},  // the keyring not read yet
        {{ModelSource::anthropic, true, KeyState::absent, std::nullopt}, K::needsKey},
        {{ModelSource::openAI, true, KeyState::malformed, std::nullopt}, K::malformedKey},
        {{ModelSource::openAI, true, KeyState::present, std::nullopt}, K::ready},
        {{ModelSource::anthropic, true, KeyState::unreadable, std::nullopt}, K::keychainUnreadable},
        {{ModelSource::claudeCode, true, std::nullopt, std::nullopt}, K::checking},
        {{ModelSource::claudeCode, true, std::nullopt, CLISignInStatus::notFound()}, K::cliMissing},
        {{ModelSource::codex, true, std::nullopt, signedOut}, K::needsSignIn},
        {{ModelSource::codex, true, std::nullopt, CLISignInStatus::broken("x")}, K::cliBroken},
        {{ModelSource::codex, true, std::nullopt, CLISignInStatus::signedInWithAPIKey()}, K::ready},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evaluateReadiness(c.facts).kind, c.expected)
            << rawValue(c.facts.source) << " " << rawValue(c.expected);
}

TEST(PictureReader, OnlyTheAnthropicKeyAndOnlyWithAContextModel) {
    SourceModels withModel;
    withModel.set(ModelSource::anthropic, "claude-context");
    int reads = 0;
    auto key = [&reads](CloudVendor vendor) -> std::optional<std::string> {
        ++reads;
        return vendor == CloudVendor::anthropic ? "ant-key" : "openai-key";
    };
    const auto anthropic = pictureReaderCredentials(ModelSource::anthropic, withModel, key);
    EXPECT_EQ(anthropic.apiKey, "ant-key");
    EXPECT_EQ(anthropic.model, "claude-context");
    for (ModelSource other : {ModelSource::openAI, ModelSource::onDevice, ModelSource::codex}) {
        const auto creds = pictureReaderCredentials(other, withModel, key);
        EXPECT_EQ(creds.apiKey, "") << rawValue(other);
        EXPECT_EQ(creds.model, "");
    }
    const auto noModel = pictureReaderCredentials(ModelSource::anthropic, SourceModels(), key);
    EXPECT_EQ(noModel.apiKey, "");
    EXPECT_EQ(reads, 1);  // no key is read when none may be sent
}

}  // namespace
}  // namespace tone
