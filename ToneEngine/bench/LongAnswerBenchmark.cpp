// Long-answer benchmark. A local model runtime on loopback (its own process) streams a
// rewrite as chat-completion chunks of `delta` characters; RewriteEngine over
// LocalModelProvider carries it to a consumer that looks at the newest partial whenever it
// looks and takes the completed text at the end, as the lion does. Two consumers: one that
// only looks at how far each partial reached (the engine's own cost), one that also copies
// every partial it looks at out as a whole string (as the studio's draft does; its copies
// are its own cost). Each run is a process of its own, which reports:
//   time      - from the rewrite's start to the completed text in the consumer's hands;
//   peak RSS  - the most the process's resident memory grew over what it held before the
//               rewrite (the draft included), from the kernel's high-water mark.
// Every run has the same draft: a tenth of the largest answer, the shortest whose answer limit
// admits it. So what the largest answer grew beyond the smallest is the answer's own cost; the
// draft's copies (request, prompt, request body) are the same in both.
// Usage: ToneEngineLongAnswerBenchmark [delta characters = 64] [answer bytes ...]
//        (default answers: 5 KB and 5 MB)

#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ToneEngine/LocalModelProvider.h"
#include "ToneEngine/RewriteEngine.h"
#include "support/LoopbackServer.h"
#include "support/Requests.h"
#include "support/ScriptedProvider.h"

using namespace tone;
using namespace tone::testing;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

std::string chunkEvent(std::string_view content) {
    json chunk{{"choices", json::array({{{"index", 0}, {"delta", {{"content", content}}}}})}};
    return "data: " + chunk.dump() + "\n\n";
}

// Answers the model list and streams `answerBytes` of text in the "rewritten" member, made on
// the fly (the runtime holds no copy of the answer), written in pieces of about 64 KB.
LoopbackServer::Script runtime(std::size_t answerBytes, std::size_t delta) {
    return [=](const ReceivedRequest& request, ServerConnection& c) {
        if (request.method == "GET")
            return c.sendResponse(200, R"({"object":"list","data":[{"id":"m"}]})");
        c.sendChunkedHead(200);
        std::string pending = chunkEvent("{\"rewritten\": \"");
        const std::string words = "the quick brown fox jumps over a lazy dog and runs away ";
        for (std::size_t sent = 0; sent < answerBytes; sent += delta) {
            std::string piece;
            for (std::size_t i = 0; i < std::min(delta, answerBytes - sent); ++i)
                piece += words[(sent + i) % words.size()];
            pending += chunkEvent(piece);
            if (pending.size() > 64 * 1024) {
                c.chunk(pending);
                pending.clear();
            }
        }
        pending += chunkEvent("\"}") +
                   "data: {\"choices\":[{\"index\":0,\"delta\":{},"
                   "\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n";
        c.chunk(pending);
        c.endChunks();
    };
}

// The local model without its input limit and language set, so that a long draft reaches it.
class AnyLength final : public RewriteProvider {
public:
    explicit AnyLength(LocalModelProvider inner) : inner_(std::move(inner)) {}
    ProviderID id() const override { return inner_.id(); }
    ProviderAvailability availability() const override { return inner_.availability(); }
    SupportedLanguages supportedLanguages() const override { return std::nullopt; }
    ProviderStream stream(const TransformRequest& r, bool reframed) const override {
        return inner_.stream(r, reframed);
    }
    std::optional<int> characterLimit(const std::optional<std::string>&) const override {
        return std::nullopt;
    }

private:
    LocalModelProvider inner_;
};

long statusKB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

// Runs the loopback runtime in a child process until the pipe to it closes; answers its URL.
pid_t startRuntime(std::size_t answerBytes, std::size_t delta, std::string& baseURL,
                   int& keepAlive) {
    int urlPipe[2], lifePipe[2];
    if (pipe(urlPipe) != 0 || pipe(lifePipe) != 0) std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        close(urlPipe[0]);
        close(lifePipe[1]);
        LoopbackServer server(runtime(answerBytes, delta));
        const std::string url = server.baseURL();
        if (write(urlPipe[1], url.data(), url.size()) < 0) _exit(2);
        close(urlPipe[1]);
        char byte;
        while (read(lifePipe[0], &byte, 1) > 0) {
        }
        _exit(0);
    }
    close(urlPipe[1]);
    close(lifePipe[0]);
    char buffer[256];
    const ssize_t n = read(urlPipe[0], buffer, sizeof buffer);
    close(urlPipe[0]);
    if (n <= 0) std::exit(2);
    baseURL.assign(buffer, static_cast<std::size_t>(n));
    keepAlive = lifePipe[1];
    return pid;
}

enum class Reading { sizes, copies };

struct Figures {
    std::size_t answered = 0;
    double seconds = 0;
    double grewMiB = 0;
    std::size_t partials = 0;
    char failure[256] = {};
};

Figures measure(std::size_t answerBytes, std::size_t draftBytes, std::size_t delta,
                Reading reading) {
    std::string baseURL;
    int keepAlive = -1;
    const pid_t runtimePid = startRuntime(answerBytes, delta, baseURL, keepAlive);

    const std::string draft(draftBytes, 'd');
    auto provider = std::make_shared<AnyLength>(
        LocalModelProvider(ProviderID::foundationModels, std::nullopt, defaultHTTPTransport(),
                           std::make_shared<CurlModelListing>(), baseURL + "/v1"));
    const RewriteEngine engine(provider, nullptr, std::nullopt,
                               std::make_shared<FixedDetector>("en"));

    Figures result;
    const long before = statusKB("VmRSS:");
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the high-water mark starts again here
    const auto start = Clock::now();
    RewriteStream stream = engine.rewrite(request(draft));
    stream.keepNewest([](const RewriteEvent& event) { return event.isPartial(); });
    std::size_t shown = 0;
    for (;;) {
        auto event = stream.next();
        if (auto* element = std::get_if<RewriteEvent>(&event)) {
            if (element->kind == RewriteEvent::Kind::partial) {
                shown =
                    reading == Reading::copies ? element->text.str().size() : element->text.size();
                ++result.partials;
            } else if (element->kind == RewriteEvent::Kind::completed) {
                result.answered = std::move(element->text).take().size();
            }
            continue;
        }
        if (auto* error = std::get_if<TransformError>(&event))
            std::snprintf(result.failure, sizeof result.failure, "%s", error->message().c_str());
        break;
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.grewMiB = double(statusKB("VmHWM:") - before) / 1024.0;
    close(keepAlive);
    waitpid(runtimePid, nullptr, 0);
    (void)shown;
    return result;
}

// Runs one measurement in a fresh process, so that every figure starts from the same place.
Figures measureApart(std::size_t answerBytes, std::size_t draftBytes, std::size_t delta,
                     Reading reading) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        const Figures result = measure(answerBytes, draftBytes, delta, reading);
        if (write(pipeEnds[1], &result, sizeof result) != sizeof result) _exit(2);
        _exit(0);
    }
    close(pipeEnds[1]);
    Figures result;
    if (read(pipeEnds[0], &result, sizeof result) != sizeof result)
        std::snprintf(result.failure, sizeof result.failure, "the measuring process died");
    close(pipeEnds[0]);
    waitpid(pid, nullptr, 0);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t delta = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    std::vector<std::size_t> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {5'000, 5'000'000};
    const std::size_t draftBytes = std::max<std::size_t>(
        *std::max_element(sizes.begin(), sizes.end()) / RewriteEngine::answerBytesPerDraftByte, 16);
    std::printf("answers streamed in deltas of %zu characters, each to a draft of %zu bytes\n",
                delta, draftBytes);
    for (Reading reading : {Reading::sizes, Reading::copies}) {
        std::printf("consumer %s:\n", reading == Reading::sizes ? "looks at each partial's length"
                                                                : "copies each partial out");
        std::vector<Figures> figures;
        for (std::size_t size : sizes) {
            const Figures r = measureApart(size, draftBytes, delta, reading);
            if (r.failure[0] != 0) {
                std::printf("%12zu bytes: failed: %s\n", size, r.failure);
                continue;
            }
            std::printf("%12zu bytes  %7.3f s  peak RSS +%6.2f MiB  %6zu partials read\n",
                        r.answered, r.seconds, r.grewMiB, r.partials);
            figures.push_back(r);
        }
        if (figures.size() < 2) continue;
        const Figures& small = figures.front();
        const Figures& large = figures.back();
        const double ownMiB = large.grewMiB - small.grewMiB;
        std::printf("  the %zu-byte answer's own cost: %.2f MiB, %.2f x its size\n", large.answered,
                    ownMiB, ownMiB * 1024 * 1024 / double(large.answered));
    }
    return 0;
}
