#pragma once
// The libcurl side of the HTTP module: the streamed POST and the short GET. Built only into
// the module (libquorvel-http.so); the rest of the program reaches them through HTTPModule.

#include "ToneEngine/HTTPModule.h"

namespace tone {

class CurlHTTPTransport final : public HTTPTransport {
public:
    Result<Ok, HTTPFailure> post(const HTTPRequest& request, HTTPResponseHandler& handler,
                                 std::stop_token stop) const override;
};

Result<HTTPGetAnswer, HTTPFailure> curlGet(const HTTPGetRequest& request, std::stop_token stop);

}  // namespace tone
