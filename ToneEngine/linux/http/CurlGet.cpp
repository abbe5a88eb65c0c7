// The module's short GET over libcurl (the local runtime's list of models). No redirects, no
// proxy (the runtime is on this computer and a proxy from the environment must not see the
// request), a time-out on the whole exchange, nothing logged.

#include <curl/curl.h>

#include <memory>

#include "CurlHTTP.h"

namespace tone {

namespace {

// Shared by the two callbacks for one transfer; `curlGet` keeps it on its stack while the blocking
// perform runs.
struct Download {
    std::string body;
    std::size_t maximum = 0;
    std::stop_token stop;
};

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto& download = *static_cast<Download*>(user);
    // Refusing a chunk ends the transfer with a write error, reported as failed. With a maximum of
    // 1,000 and 900 bytes held, a chunk of 100 is accepted and one of 101 is not.
    if (download.body.size() + size * count > download.maximum) return 0;
    download.body.append(data, size * count);
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Download*>(user)->stop.stop_requested() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

}  // namespace

Result<HTTPGetAnswer, HTTPFailure> curlGet(const HTTPGetRequest& request, std::stop_token stop) {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return Failure{HTTPFailure{HTTPFailure::Kind::failed, "libcurl could not start"}};
    Download download{{}, request.maximumBody, stop};
    // Fractions of a millisecond are dropped. libcurl takes 0 as no time limit, so a limit needs
    // at least one millisecond.
    const auto timeoutMs = static_cast<long>(request.timeoutSeconds * 1000);
    curl_easy_setopt(easy.get(), CURLOPT_URL, request.url.c_str());
    // Other schemes libcurl may support, such as file, are refused and come back as failed.
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &download);
    // Turns on the progress callback, the only way a stop request reaches a running transfer.
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &download);
    const CURLcode code = curl_easy_perform(easy.get());
    // Cancellation and time-out are separated before the general check, which would otherwise
    // report both as plain failures. This code results from `onProgress` returning 1.
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return Failure{HTTPFailure{HTTPFailure::Kind::cancelled, "The request was cancelled."}};
    if (code == CURLE_OPERATION_TIMEDOUT)
        return Failure{HTTPFailure{HTTPFailure::Kind::timedOut, curl_easy_strerror(code)}};
    if (code != CURLE_OK)
        return Failure{HTTPFailure{HTTPFailure::Kind::failed, curl_easy_strerror(code)}};
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    // Any HTTP status counts as an answer here, so a 404 or an unfollowed 302 is returned with its
    // body for the caller to judge.
    return HTTPGetAnswer{int(status), std::move(download.body)};
}

}  // namespace tone
