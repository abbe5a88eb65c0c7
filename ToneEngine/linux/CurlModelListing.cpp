// The local runtime's list of models over libcurl: one short GET on loopback. The rewrite
// transport only posts; this is its one read. No redirects, no proxy (the runtime is on this
// computer and a proxy from the environment must not see the request), nothing logged.

#include <curl/curl.h>

#include <memory>

#include "ToneEngine/LocalModelProvider.h"

namespace tone {

namespace {

constexpr long httpOK = 200;
constexpr std::size_t maximumBody = 1 << 20;

// Both callbacks get this through their user pointer. It lives on the stack of `models`, which
// works because curl_easy_perform blocks until the transfer is over.
struct Listing {
    std::string body;
    std::stop_token stop;
};

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto& listing = *static_cast<Listing*>(user);
    // Returning fewer bytes than were offered makes libcurl end the transfer with a write error,
    // so an answer over 1,048,576 bytes is reported as notAnswering instead of being cut and
    // parsed. Exactly that size still passes.
    if (listing.body.size() + size * count > maximumBody) return 0;
    listing.body.append(data, size * count);
    return size * count;
}

// A non-zero result aborts the transfer. libcurl calls this about once a second even when no data
// moves, so a stop request is noticed while the runtime is silent.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Listing*>(user)->stop.stop_requested() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

ModelListingFailure notAnswering(std::string description) {
    return {ModelListingFailure::Kind::notAnswering, std::move(description)};
}

}  // namespace

Result<std::vector<std::string>, ModelListingFailure> CurlModelListing::models(
    const std::string& baseURL, std::stop_token stop) const {
    // Checked before any handle exists, so an address elsewhere causes no network traffic.
    if (!LocalModelRuntime::isLoopback(baseURL)) return Failure{notAnswering("not on loopback")};
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return Failure{notAnswering("libcurl could not start")};
    Listing listing{{}, stop};
    std::string url = baseURL + "/models";
    const auto timeoutMs = static_cast<long>(timeoutSeconds * 1000);
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which would affect the whole
    // multi-threaded program.
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &listing);
    // Progress reporting is off by default, and without this line `onProgress` would not run and a
    // stop would go unnoticed.
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &listing);
    CURLcode code = curl_easy_perform(easy.get());
    // Refused connection, time-out, oversized body and requested stop all leave here as
    // notAnswering; only the description differs.
    if (code != CURLE_OK) return Failure{notAnswering(curl_easy_strerror(code))};
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // As redirects are not followed, a 302 also ends here as badAnswer. The body is parsed only
    // for a 200.
    if (status != httpOK)
        return Failure{ModelListingFailure{ModelListingFailure::Kind::badAnswer,
                                           "The local model runtime answered HTTP " +
                                               std::to_string(status) + "."}};
    return modelIDs(listing.body);
}

}  // namespace tone
