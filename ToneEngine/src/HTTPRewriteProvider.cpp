/*
 * Holds what a rewrite over a vendor's HTTP API needs: vendor description, key, model, transport
 * and base address, set at construction. Streaming builds the prompt, turns it into a request and
 * passes both request and vendor details to runHTTPExchange, which does the sending.
 */
#include "ToneEngine/HTTPRewriteProvider.h"

#include "ToneEngine/PromptBuilder.h"

namespace tone {

HTTPRewriteProvider::HTTPRewriteProvider(Vendor vendor, ProviderID id, std::string apiKey, std::string model,
                                         std::shared_ptr<const HTTPTransport> session, std::string baseURL,
                                         double inactivityTimeout)
    : vendor_(vendor),
      id_(id),
      apiKey_(std::move(apiKey)),
      model_(std::move(model)),
      session_(std::move(session)),
      baseURL_(std::move(baseURL)),
      inactivityTimeout_(inactivityTimeout) {}

ProviderAvailability HTTPRewriteProvider::availability() const {
    // A key with control characters still counts as available here; the exchange turns it down
    // later, with this same reason.
    if (apiKey_.empty()) return ProviderAvailability::unavailable(ProviderAvailability::Reason::missingAPIKey());
    return ProviderAvailability::available();
}

ProviderStream HTTPRewriteProvider::stream(const TransformRequest& request, bool reframed) const {
    HTTPExchange exchange;
    exchange.transport = session_;
    exchange.request = this->request(PromptBuilder::build(request, reframed));
    exchange.parseEvent = vendor_.parseEvent;
    exchange.apiKey = apiKey_;
    exchange.vendorHost = std::string(vendor_.host);
    return runHTTPExchange(std::move(exchange));
}

HTTPRequest HTTPRewriteProvider::requestTo(std::string_view path, std::string body) const {
    HTTPRequest out;
    // The two parts are joined as they are, with no slash added or removed.
    out.url = baseURL_ + std::string(path);
    out.body = std::move(body);
    out.inactivityTimeout = inactivityTimeout_;
    return out;
}

}  // namespace tone
