#include "ToneEngine/ProviderIdentity.h"
#include "ToneEngine/RewriteProvider.h"

#include <gtest/gtest.h>

using namespace tone;
using Reason = ProviderAvailability::Reason;

TEST(ProviderID, RawValuesInDeclarationOrder) {
    std::vector<std::string_view> raws;
    for (ProviderID id : allProviderIDs) {
        raws.push_back(rawValue(id));
        EXPECT_EQ(providerIDFromRawValue(rawValue(id)), id);
    }
    EXPECT_EQ(raws, (std::vector<std::string_view>{"foundationModels", "anthropic", "openAI", "claudeCodeCLI",
                                                   "codexCLI"}));
    EXPECT_EQ(providerIDFromRawValue("codexCLI"), ProviderID::codexCLI);
    EXPECT_EQ(providerIDFromRawValue("codex"), std::nullopt);
    EXPECT_EQ(providerIDFromRawValue("OpenAI"), std::nullopt);
}

TEST(ProviderID, FromVendorAndSource) {
    EXPECT_EQ(providerID(CloudVendor::anthropic), ProviderID::anthropic);
    EXPECT_EQ(providerID(CloudVendor::openAI), ProviderID::openAI);
    const std::vector<std::pair<ModelSource, ProviderID>> sources{
        {ModelSource::onDevice, ProviderID::foundationModels},
        {ModelSource::anthropic, ProviderID::anthropic},
        {ModelSource::openAI, ProviderID::openAI},
        {ModelSource::claudeCode, ProviderID::claudeCodeCLI},
        {ModelSource::codex, ProviderID::codexCLI}};
    for (const auto& [source, id] : sources) EXPECT_EQ(providerID(source), id);
}

TEST(ProviderError, EqualByCaseAndPayload) {
    EXPECT_NE(ProviderError::transport("a"), ProviderError::transport("b"));
    EXPECT_EQ(ProviderError::transport("a"), ProviderError::transport("a"));
    EXPECT_EQ(ProviderError::unavailable(Reason::missingAPIKey()), ProviderError::unavailable(Reason::missingAPIKey()));
    EXPECT_NE(ProviderError::unavailable(Reason::missingAPIKey()), ProviderError::unavailable(Reason::cliNotFound()));
    EXPECT_NE(ProviderError::unavailable(Reason::cliFailed("x")), ProviderError::unavailable(Reason::cliFailed("y")));
    EXPECT_NE(ProviderError::guardrail(), ProviderError::cancelled());
    EXPECT_EQ(ProviderAvailability::available(), ProviderAvailability::available());
    EXPECT_NE(ProviderAvailability::available(), ProviderAvailability::unavailable(Reason::missingAPIKey()));
}

TEST(RewriteEvent, EqualityComparesThePayloadOfItsOwnCase) {
    EXPECT_NE(RewriteEvent::partial("x"), RewriteEvent::completed("x"));
    EXPECT_EQ(RewriteEvent::partial("x"), RewriteEvent::partial("x"));
    EXPECT_NE(RewriteEvent::partial("x"), RewriteEvent::partial("y"));
    EXPECT_EQ(RewriteEvent::providerStarted(ProviderID::openAI), RewriteEvent::providerStarted(ProviderID::openAI));
    EXPECT_NE(RewriteEvent::providerStarted(ProviderID::openAI), RewriteEvent::providerStarted(ProviderID::anthropic));
    RewriteEvent stray = RewriteEvent::providerStarted(ProviderID::openAI);
    stray.text = "ignored";
    EXPECT_EQ(stray, RewriteEvent::providerStarted(ProviderID::openAI));
}
