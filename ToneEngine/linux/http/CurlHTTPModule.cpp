// The module's entry point. libcurl's global set-up (OpenSSL's among it) runs here, once, on
// the first HTTP request rather than at the program's start.

#include <curl/curl.h>

#include "CurlHTTP.h"

namespace tone {
namespace {

class CurlHTTPModule final : public HTTPModule {
public:
    CurlHTTPModule() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    const HTTPTransport& transport() const override { return transport_; }
    Result<HTTPGetAnswer, HTTPFailure> get(const HTTPGetRequest& request,
                                           std::stop_token stop) const override {
        return curlGet(request, std::move(stop));
    }

private:
    CurlHTTPTransport transport_;
};

}  // namespace
}  // namespace tone

// A function-local static: built once, thread-safe, on the first call.
extern "C" __attribute__((visibility("default"))) const tone::HTTPModule* quorvelHTTPModuleV1() {
    static const tone::CurlHTTPModule module;
    return &module;
}
