/*
 * Has a cloud model judge the tone of a text. LLMToneAnalyzer builds the request body, passes it
 * to its judge's send() and turns the answer into a verdict; CurlToneJudge::send() adds the key
 * and posts the body to the vendor. Failures travel back as ToneJudgeError values until analyze()
 * replaces them with a fallback verdict. Body, key, endpoint, headers and parsing must all be for
 * the same vendor, so it is passed along at each step.
 */
#include "ToneEngine/HTTPToneJudge.h"

#include "ToneEngine/HTTPExchange.h"
#include "WholeResponse.h"

namespace tone {

namespace {

constexpr int httpOK = 200;

std::vector<HTTPHeader> judgeHeaders(CloudVendor vendor, const std::string& key) {
    std::vector<HTTPHeader> headers{{"content-type", "application/json"}};
    if (vendor == CloudVendor::anthropic) {
        headers.push_back({"x-api-key", key});
        headers.push_back({"anthropic-version", "2023-06-01"});
    } else {
        headers.push_back({"authorization", "Bearer " + key});
    }
    return headers;
}

// Must stay in step with judgeEndpoint(): send() refuses a URL whose host is neither this one nor
// loopback.
std::string_view vendorHost(CloudVendor vendor) {
    return vendor == CloudVendor::anthropic ? "api.anthropic.com" : "api.openai.com";
}

// Cancellation keeps its own error, so a caller can tell a stopped request from a broken one.
ToneJudgeError judgeError(const HTTPFailure& failure) {
    if (failure.kind == HTTPFailure::Kind::cancelled) return ToneJudgeError::cancelled();
    return ToneJudgeError::transport(failure.description);
}

}  // namespace

std::string judgeEndpoint(CloudVendor vendor) {
    return vendor == CloudVendor::anthropic ? "https://api.anthropic.com/v1/messages"
                                            : "https://api.openai.com/v1/responses";
}

CurlToneJudge::CurlToneJudge(APIKeyReader apiKey, std::shared_ptr<const HTTPTransport> transport,
                             EndpointFunction endpoint)
    : apiKey_(std::move(apiKey)), transport_(std::move(transport)), endpoint_(std::move(endpoint)) {}

Result<std::string, ToneJudgeError> CurlToneJudge::send(const std::string& body,
                                                        CloudVendor vendor,
                                                        std::stop_token stop) const {
    // The key is asked for on each send instead of being stored in the judge.
    std::optional<std::string> key = apiKey_(vendor);
    if (!key || key->empty()) return Failure{ToneJudgeError::missingAPIKey()};
    // A key with a line break would split the header it travels in.
    if (!isUsableAPIKey(*key)) return Failure{ToneJudgeError::missingAPIKey()};
    std::string url = endpoint_(vendor);
    // The endpoint function is supplied by the creator of the judge, so its result is checked
    // before the key goes into any header. Loopback addresses pass too, over http or https.
    if (!isPermittedEndpoint(url, vendorHost(vendor)))
        return Failure{ToneJudgeError::transport("the key is only sent to its own vendor")};
    HTTPRequest request{url, judgeHeaders(vendor, *key), body, timeoutSeconds};
    WholeResponse response([](int status) { return status == httpOK; });
    auto sent = transport_->post(request, response, stop);
    if (!sent) return Failure{judgeError(sent.error())};
    // A completed transfer can still carry an error status, so this check has to come before the
    // body is taken as an answer.
    if (response.status() != httpOK) return Failure{ToneJudgeError::http(response.status())};
    return response.body();
}

LLMToneAnalyzer::LLMToneAnalyzer(std::shared_ptr<const ToneJudging> judge,
                                 std::function<ToneJudgeSettings()> settings)
    : judge_(std::move(judge)), settings_(std::move(settings)) {}

Result<ToneVerdict, ToneJudgeError> LLMToneAnalyzer::judge(
    std::string_view text, const std::optional<LanguageCode>& language,
    std::stop_token stop) const {
    // One copy of the settings serves the whole call, so a change made while the request runs
    // cannot pair one vendor's answer with another's parser.
    ToneJudgeSettings settings = settings_();
    std::string body = toneJudgeRequestBody(text, language, settings.model, settings.vendor);
    auto response = judge_->send(body, settings.vendor, stop);
    if (!response) return Failure{response.error()};
    auto answer = toneJudgeAnswerObject(response.value(), settings.vendor);
    if (!answer) return Failure{answer.error()};
    return toneVerdict(answer.value());
}

ToneVerdict LLMToneAnalyzer::analyze(std::string_view text,
                                     const std::optional<LanguageCode>& language) const {
    // The empty stop token can never request a stop, so this call waits until the judge answers or
    // fails.
    auto verdict = judge(text, language, {});
    return verdict ? verdict.value() : toneJudgeFallbackVerdict();
}

}  // namespace tone
