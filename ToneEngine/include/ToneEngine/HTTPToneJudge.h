#pragma once
// The tone judge that asks the Anthropic Messages API or the OpenAI Responses API with the
// user's own key: one request, one JSON-schema answer, no streaming and no retry.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "ToneCore/ModelSource.h"
#include "ToneEngine/HTTPTransport.h"
#include "ToneEngine/ToneJudge.h"

namespace tone {

/// The vendor's endpoint: the Anthropic Messages API (/v1/messages) or the OpenAI Responses
/// API (/v1/responses).
std::string judgeEndpoint(CloudVendor vendor);

/// The HTTP exchange of a judgement: posts the body to the vendor and answers the response body.
class ToneJudging {
public:
    virtual ~ToneJudging() = default;
    virtual Result<std::string, ToneJudgeError> send(const std::string& body, CloudVendor vendor,
                                                     std::stop_token stop) const = 0;
};

/// Sends over the HTTP transport. A key goes only to its own vendor's endpoint.
class CurlToneJudge final : public ToneJudging {
public:
    using APIKeyReader = std::function<std::optional<std::string>(CloudVendor)>;
    using EndpointFunction = std::function<std::string(CloudVendor)>;

    static constexpr double timeoutSeconds = 60.0;

    /// `apiKey` may be called from any thread; `endpoint` is `judgeEndpoint` except in tests.
    CurlToneJudge(APIKeyReader apiKey, std::shared_ptr<const HTTPTransport> transport,
                  EndpointFunction endpoint = judgeEndpoint);

    Result<std::string, ToneJudgeError> send(const std::string& body, CloudVendor vendor,
                                             std::stop_token stop) const override;

private:
    APIKeyReader apiKey_;
    std::shared_ptr<const HTTPTransport> transport_;
    EndpointFunction endpoint_;
};

/// The vendor and model of the next judgement, read at every judgement.
struct ToneJudgeSettings {
    CloudVendor vendor = CloudVendor::anthropic;
    std::string model;
};

/// The HTTP judge: builds the request, sends it and makes a verdict of the answer.
class LLMToneAnalyzer final : public ToneJudgeAnalyzing {
public:
    LLMToneAnalyzer(std::shared_ptr<const ToneJudging> judge,
                    std::function<ToneJudgeSettings()> settings);

    Result<ToneVerdict, ToneJudgeError> judge(std::string_view text,
                                              const std::optional<LanguageCode>& language,
                                              std::stop_token stop) const override;

    /// The same judgement; any failure gives the fallback verdict.
    ToneVerdict analyze(std::string_view text,
                        const std::optional<LanguageCode>& language) const override;

private:
    std::shared_ptr<const ToneJudging> judge_;
    std::function<ToneJudgeSettings()> settings_;
};

}  // namespace tone
