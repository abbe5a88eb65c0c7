// Long-answer benchmark. A local model runtime on loopback (its own process) streams a
// rewrite as chat-completion chunks of `delta` characters; RewriteEngine over
// LocalModelProvider carries it to a consumer that, like the studio, reads the newest partial
// text whenever it looks and takes the completed text at the end. Each answer size runs in a
// process of its own, which reports:
//   time      - from the rewrite's start to the completed text in the consumer's hands;
//   peak RSS  - the most the process's resident memory grew over what it held before the
//               rewrite (the draft included), from the kernel's high-water mark.
// The draft is a tenth of the answer, the shortest whose answer limit admits the answer.
// Usage: ToneEngineLongAnswerBenchmark [delta characters = 64] [answer bytes ...]
//        (default answers: 5 KB and 5 MB)

#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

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

void measure(std::size_t answerBytes, std::size_t delta) {
    std::string baseURL;
    int keepAlive = -1;
    const pid_t runtimePid = startRuntime(answerBytes, delta, baseURL, keepAlive);

    const std::string draft(
        std::max<std::size_t>(answerBytes / RewriteEngine::answerBytesPerDraftByte, 16), 'd');
    auto provider = std::make_shared<AnyLength>(
        LocalModelProvider(ProviderID::foundationModels, std::nullopt, defaultHTTPTransport(),
                           std::make_shared<CurlModelListing>(), baseURL + "/v1"));
    const RewriteEngine engine(provider, nullptr, std::nullopt,
                               std::make_shared<FixedDetector>("en"));

    const long before = statusKB("VmRSS:");
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the high-water mark starts again here
    const auto start = Clock::now();
    RewriteStream stream = engine.rewrite(request(draft));
    stream.keepNewest([](const RewriteEvent& event) { return event.isPartial(); });
    std::size_t partials = 0, shown = 0, answered = 0;
    std::string failure;
    for (;;) {
        auto event = stream.next();
        if (auto* element = std::get_if<RewriteEvent>(&event)) {
            if (element->kind == RewriteEvent::Kind::partial) {
                shown = element->text.str().size();  // what a view would show now
                ++partials;
            } else if (element->kind == RewriteEvent::Kind::completed) {
                answered = element->text.str().size();
            }
            continue;
        }
        if (auto* error = std::get_if<TransformError>(&event)) failure = error->message();
        break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long peak = statusKB("VmHWM:");
    close(keepAlive);
    waitpid(runtimePid, nullptr, 0);
    (void)shown;
    if (!failure.empty()) {
        std::printf("%10zu bytes: failed: %s\n", answerBytes, failure.c_str());
        return;
    }
    const double grewMB = double(peak - before) / 1024.0;
    std::printf(
        "%10zu bytes  %7.3f s  peak RSS +%7.2f MB (%5.2f x the answer)  %6zu partials read\n",
        answered, seconds, grewMB, grewMB * 1024 * 1024 / double(answered), partials);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t delta = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    std::vector<std::size_t> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {5'000, 5'000'000};
    std::printf("answer streamed in deltas of %zu characters; draft = answer / 10\n", delta);
    std::fflush(stdout);
    for (std::size_t size : sizes) {
        // Each size in a fresh process: the memory figures start from the same place.
        const pid_t pid = fork();
        if (pid == 0) {
            measure(size, delta);
            std::fflush(stdout);
            _exit(0);
        }
        waitpid(pid, nullptr, 0);
    }
    return 0;
}
