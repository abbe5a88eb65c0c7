#pragma once
// A streamed HTTP POST behind a small interface, so providers can be tested against a fake
// and the real transfer (libcurl, in a module loaded on first use: HTTPModule.h) stays in one
// place.

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "ToneCore/Result.h"

namespace tone {

struct HTTPHeader {
    std::string name;
    std::string value;
    bool operator==(const HTTPHeader&) const = default;
};

struct HTTPRequest {
    std::string url;
    std::vector<HTTPHeader> headers;
    std::string body;
    /// Seconds without any received byte (connecting included) after which the transfer
    /// fails. A long answer that keeps arriving is never cut.
    double inactivityTimeout = 60.0;
};

/// Why a transfer ended without a complete response.
struct HTTPFailure {
    enum class Kind {
        cancelled,     // the stop token was requested
        timedOut,      // nothing arrived for the inactivity time-out
        failed,        // connection, TLS, protocol or a dropped connection; see description
        notInstalled,  // the HTTP module could not be loaded; description says what to do
    };
    Kind kind = Kind::failed;
    std::string description;
    bool operator==(const HTTPFailure&) const = default;
};

/// Receives one response as it arrives, on the transfer's thread.
class HTTPResponseHandler {
public:
    virtual ~HTTPResponseHandler() = default;
    /// Called once with the final status code, before any body byte.
    virtual void onStatus(int status) = 0;
    /// Called with each piece of the body as it arrives; false ends the transfer early
    /// (the transfer then counts as completed).
    virtual bool onBody(std::string_view bytes) = 0;
};

class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;
    /// Sends `request` as a POST and feeds the response to `handler`; blocks the calling
    /// (worker) thread until the body ended, the handler stopped it, it failed or `stop` was
    /// requested. Never follows redirects and never logs.
    virtual Result<Ok, HTTPFailure> post(const HTTPRequest& request, HTTPResponseHandler& handler,
                                         std::stop_token stop) const = 0;
};

/// The process-wide real transport that providers use unless given another: libcurl, loaded
/// with the HTTP module on the first request.
std::shared_ptr<const HTTPTransport> defaultHTTPTransport();

}  // namespace tone
