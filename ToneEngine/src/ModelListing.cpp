// The local runtime's list of models: one short GET on loopback through the HTTP module, and
// the answer kept for a while for the readiness checks.

#include "ToneEngine/EngineShutdown.h"
#include "ToneEngine/HTTPModule.h"
#include "ToneEngine/LocalModelProvider.h"

namespace tone {

namespace {

// Only this status counts as an answer; models() turns the others into badAnswer with the number
// in the text.
constexpr int httpOK = 200;
// 1,048,576 bytes, passed to get() with each request as the limit on the body.
constexpr std::size_t maximumBody = 1 << 20;

ModelListingFailure notAnswering(std::string description) {
    return {ModelListingFailure::Kind::notAnswering, std::move(description)};
}

}  // namespace

// A null loader is replaced by the default one, so models() can use loader_ unchecked.
CurlModelListing::CurlModelListing(std::shared_ptr<const HTTPModuleLoader> loader)
    : loader_(loader ? std::move(loader) : defaultHTTPModuleLoader()) {}

Result<std::vector<std::string>, ModelListingFailure> CurlModelListing::models(
    const std::string& baseURL, std::stop_token stop) const {
    // Checked before the module is even loaded: an address that is not on loopback costs no
    // request and comes back as notAnswering.
    if (!LocalModelRuntime::isLoopback(baseURL)) return Failure{notAnswering("not on loopback")};
    auto module = loader_->module();
    if (!module)
        return Failure{
            ModelListingFailure{ModelListingFailure::Kind::notInstalled, module.error().message()}};
    // The request listens to the token derived here, not to the caller's token directly.
    const StopOrShutdown stopped(std::move(stop));
    auto answer =
        module.value()->get({baseURL + "/models", timeoutSeconds, maximumBody}, stopped.token());
    if (!answer) return Failure{notAnswering(answer.error().description)};
    if (answer.value().status != httpOK)
        return Failure{ModelListingFailure{ModelListingFailure::Kind::badAnswer,
                                           "answered HTTP " +
                                               std::to_string(answer.value().status) +
                                               " when asked for its models"}};
    return modelIDs(answer.value().body);
}

CachedModelListing::CachedModelListing(std::shared_ptr<const LocalModelListing> inner,
                                       std::chrono::milliseconds maximumAge, Clock clock)
    : inner_(std::move(inner)), maximumAge_(maximumAge), clock_(std::move(clock)) {}

// The lock is held to read or write kept_ but not during the inner request, so a slow runtime does
// not block callers that could be served from the kept answer. Two callers that miss together may
// both ask, and the later one to finish overwrites the other.
Result<std::vector<std::string>, ModelListingFailure> CachedModelListing::models(
    const std::string& baseURL, std::stop_token stop) const {
    {
        std::lock_guard lock(mutex_);
        // There is one slot, for one base URL. The age must be strictly below the limit: with a
        // limit of 5000 ms, an answer aged 4999 ms is served and one aged 5000 ms is asked for
        // again.
        if (kept_ && kept_->baseURL == baseURL && clock_() - kept_->at < maximumAge_)
            return kept_->answer;
    }
    auto answer = inner_->models(baseURL, stop);
    // A failure is not kept: a runtime started a moment ago answers the next question.
    if (!answer || stop.stop_requested()) return answer;
    std::lock_guard lock(mutex_);
    // The clock is read after the answer arrived, so time spent waiting does not count towards its
    // age.
    kept_ = Kept{baseURL, clock_(), answer};
    return answer;
}

std::shared_ptr<const LocalModelListing> sharedModelListing() {
    // Built once, on first use, and shared by later callers; a listing made per call would start
    // with nothing kept.
    static const auto listing =
        std::make_shared<const CachedModelListing>(std::make_shared<CurlModelListing>());
    return listing;
}

ProviderAvailability checkLocalModel(const std::optional<std::string>& model,
                                     std::stop_token stop) {
    // The provider lives for this one check, while the listing it is given outlasts it and carries
    // the kept answer to the next check.
    const LocalModelProvider provider(ProviderID::foundationModels, model, defaultHTTPTransport(),
                                      sharedModelListing());
    return provider.availability(std::move(stop));
}

}  // namespace tone
