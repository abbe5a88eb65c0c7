// The local runtime's list of models: one short GET on loopback through the HTTP module.

#include "ToneEngine/HTTPModule.h"
#include "ToneEngine/LocalModelProvider.h"

namespace tone {

namespace {

constexpr int httpOK = 200;
constexpr std::size_t maximumBody = 1 << 20;

ModelListingFailure notAnswering(std::string description) {
    return {ModelListingFailure::Kind::notAnswering, std::move(description)};
}

}  // namespace

CurlModelListing::CurlModelListing(std::shared_ptr<const HTTPModuleLoader> loader)
    : loader_(loader ? std::move(loader) : defaultHTTPModuleLoader()) {}

Result<std::vector<std::string>, ModelListingFailure> CurlModelListing::models(
    const std::string& baseURL, std::stop_token stop) const {
    if (!LocalModelRuntime::isLoopback(baseURL)) return Failure{notAnswering("not on loopback")};
    auto module = loader_->module();
    if (!module)
        return Failure{
            ModelListingFailure{ModelListingFailure::Kind::notInstalled, module.error().message()}};
    auto answer =
        module.value()->get({baseURL + "/models", timeoutSeconds, maximumBody}, std::move(stop));
    if (!answer) return Failure{notAnswering(answer.error().description)};
    if (answer.value().status != httpOK)
        return Failure{ModelListingFailure{ModelListingFailure::Kind::badAnswer,
                                           "The local model runtime answered HTTP " +
                                               std::to_string(answer.value().status) + "."}};
    return modelIDs(answer.value().body);
}

}  // namespace tone
