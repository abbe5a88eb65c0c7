#pragma once
// The common body of the rewrite providers that call a vendor's HTTP API with the user's own
// key: the fields, the key check and the streamed exchange. Each vendor supplies its request
// headers and body, its event-line parser and the one host its key may be sent to.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ToneEngine/HTTPExchange.h"
#include "ToneEngine/HTTPTransport.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

struct PromptText;

class HTTPRewriteProvider : public RewriteProvider {
public:
    ProviderID id() const override { return id_; }
    ProviderAvailability availability() const override;
    SupportedLanguages supportedLanguages() const override { return std::nullopt; }
    ProviderStream stream(const TransformRequest& request, bool reframed) const override;
    std::optional<int> characterLimit(const std::optional<std::string>&) const override {
        return std::nullopt;
    }

    const std::string& apiKey() const { return apiKey_; }
    const std::string& model() const { return model_; }
    const std::string& baseURL() const { return baseURL_; }

    /// The request for one rewrite: endpoint, headers and JSON body.
    virtual HTTPRequest request(const PromptText& prompt) const = 0;

protected:
    /// What differs between vendors in the exchange itself.
    struct Vendor {
        std::string_view host;  // the only non-loopback host the key may be sent to
        HTTPEventParser parseEvent;
    };

    HTTPRewriteProvider(Vendor vendor, ProviderID id, std::string apiKey, std::string model,
                        std::shared_ptr<const HTTPTransport> session, std::string baseURL,
                        double inactivityTimeout);

    /// A request to `baseURL() + path` carrying `body` and the inactivity time-out, with no
    /// headers yet.
    HTTPRequest requestTo(std::string_view path, std::string body) const;

private:
    Vendor vendor_;
    ProviderID id_;
    std::string apiKey_;
    std::string model_;
    std::shared_ptr<const HTTPTransport> session_;
    std::string baseURL_;
    double inactivityTimeout_;
};

}  // namespace tone
