#pragma once
// The streamed exchange of the HTTP rewrite providers: one POST on a worker thread whose
// server-sent lines are parsed into fragments, accumulated and yielded as the whole cleaned
// answer so far. Every failure ends the stream as a ProviderError; nothing is logged.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ToneEngine/HTTPSupport.h"
#include "ToneEngine/HTTPTransport.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

/// Reads one body line; none for a line that carries no event.
using HTTPEventParser = std::optional<HTTPStreamEvent> (*)(std::string_view line);

struct HTTPExchange {
    std::shared_ptr<const HTTPTransport> transport;
    HTTPRequest request;      // the provider's endpoint, headers and JSON body
    HTTPEventParser parseEvent = nullptr;
    std::string apiKey;       // checked before anything is sent; never put into an error text
    std::string vendorHost;   // the only non-loopback host the key may be sent to (over https)
};

/// Starts the exchange and returns at once. Dropping the stream aborts the transfer.
ProviderStream runHTTPExchange(HTTPExchange exchange);

/// Whether an API key may be put into a request header: not empty and free of line breaks
/// and other control characters.
bool isUsableAPIKey(std::string_view key);

/// Whether `url` is an https address of `vendorHost`, or any http(s) address on this
/// computer's loopback interface (a local test server or proxy). Addresses with user
/// information are refused.
bool isPermittedEndpoint(std::string_view url, std::string_view vendorHost);

}  // namespace tone
