// The HTTP transport on libcurl. One easy handle per request, driven through a multi handle
// so the worker can wake from its poll the moment the stop token is requested (the transfer
// is then aborted and the connection closed) and so the time-out can be an inactivity
// time-out rather than a cap on the whole answer. Verbose output is never switched on and
// nothing here logs: request headers carry API keys.

#include "CurlHTTP.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace tone {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer {
    HTTPResponseHandler& handler;
    CURL* easy = nullptr;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    bool statusReported = false;
    bool stoppedByHandler = false;

    void reportStatus() {
        if (statusReported) return;
        statusReported = true;
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        handler.onStatus(int(code));
    }
};

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.lastActivity = Clock::now();
    transfer.reportStatus();
    if (!transfer.handler.onBody(std::string_view(data, size * count))) {
        transfer.stoppedByHandler = true;
        return 0;  // makes libcurl end the transfer
    }
    return size * count;
}

// The blank line that ends a final (not 1xx) response head reports its status, so an error
// status is known even when the connection drops before any body byte arrives.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.lastActivity = Clock::now();
    const std::string_view line(data, size * count);
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
        if (code >= 200) transfer.reportStatus();
    }
    return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (down != transfer.lastDown || up != transfer.lastUp) {
        transfer.lastDown = down;
        transfer.lastUp = up;
        transfer.lastActivity = Clock::now();
    }
    return 0;
}

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
}

// A header whose value holds a line break or other control character could smuggle a second
// header or end the head early; such a request is refused before anything is sent.
bool isSafeHeader(const HTTPHeader& header) {
    return !header.name.empty() &&
           std::all_of(header.name.begin(), header.name.end(), isTokenChar) &&
           std::none_of(header.value.begin(), header.value.end(), isControl);
}

Result<std::unique_ptr<curl_slist, ListDeleter>, HTTPFailure> headerList(
    const HTTPRequest& request) {
    std::unique_ptr<curl_slist, ListDeleter> list;
    auto append = [&](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown) {
            (void)list.release();
            list.reset(grown);
        }
    };
    for (const HTTPHeader& header : request.headers) {
        if (!isSafeHeader(header))
            return Failure{HTTPFailure{HTTPFailure::Kind::failed,
                                       "A request header holds a control character."}};
        const bool blank = header.value.find_first_not_of(" \t") == std::string::npos;
        // libcurl drops "Name:" with nothing after it; "Name;" sends the header empty.
        append(blank ? header.name + ";" : header.name + ": " + header.value);
    }
    append("Expect:");  // no 100-continue round trip
    return list;
}

void configure(CURL* easy, const HTTPRequest& request, curl_slist* headers, Transfer& transfer,
               char* errorBuffer) {
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION,
                     0L);  // a redirect must not carry the key elsewhere
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS,
                     1L);  // a proxy's head is not the answer's
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

std::chrono::milliseconds inactivityLimit(const HTTPRequest& request) {
    const double seconds = std::max(0.0, request.inactivityTimeout);
    return std::chrono::milliseconds(static_cast<long long>(std::min(seconds, 1e9) * 1000.0));
}

enum class LoopEnd { done, cancelled, timedOut };

// Drives the transfer until libcurl reports it done, the stop token fires or nothing has
// arrived for the inactivity limit.
LoopEnd drive(CURLM* multi, Transfer& transfer, std::chrono::milliseconds limit,
              const std::stop_token& stop) {
    std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
    for (;;) {
        if (stop.stop_requested()) return LoopEnd::cancelled;  // before anything is sent
        int running = 0;
        curl_multi_perform(multi, &running);
        if (stop.stop_requested()) return LoopEnd::cancelled;
        if (running == 0) return LoopEnd::done;
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
            Clock::now() - transfer.lastActivity);
        if (idle >= limit) return LoopEnd::timedOut;
        const auto wait = std::clamp<long long>((limit - idle).count(), 1, 1000);
        curl_multi_poll(multi, nullptr, 0, int(wait), nullptr);
    }
}

CURLcode finishedCode(CURLM* multi) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left))
        if (message->msg == CURLMSG_DONE) return message->data.result;
    return CURLE_OK;
}

}  // namespace

Result<Ok, HTTPFailure> CurlHTTPTransport::post(const HTTPRequest& request,
                                                HTTPResponseHandler& handler,
                                                std::stop_token stop) const {
    auto headers = headerList(request);
    if (!headers) return Failure{headers.error()};
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        return Failure{HTTPFailure{HTTPFailure::Kind::failed, "Could not start an HTTP transfer."}};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer transfer{handler, easy.get()};
    configure(easy.get(), request, headers.value().get(), transfer, errorBuffer);
    curl_multi_add_handle(multi.get(), easy.get());
    const LoopEnd end = drive(multi.get(), transfer, inactivityLimit(request), stop);
    const CURLcode code = end == LoopEnd::done ? finishedCode(multi.get()) : CURLE_OK;
    curl_multi_remove_handle(multi.get(), easy.get());

    if (end == LoopEnd::cancelled)
        return Failure{HTTPFailure{HTTPFailure::Kind::cancelled, "The request was cancelled."}};
    if (end == LoopEnd::timedOut)
        return Failure{HTTPFailure{HTTPFailure::Kind::timedOut, "The request timed out."}};
    if (transfer.stoppedByHandler) return Ok{};
    if (code != CURLE_OK) {
        std::string description = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        return Failure{HTTPFailure{HTTPFailure::Kind::failed, std::move(description)}};
    }
    transfer.reportStatus();
    return Ok{};
}

}  // namespace tone
