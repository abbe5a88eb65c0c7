#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: each connection reads one request and
// then runs the test's script, which writes raw bytes, chunks, stalls or drops the
// connection, and can wait to see the client close its end.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tone::testing {

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;
};

class ServerConnection {
public:
    explicit ServerConnection(int fd) : fd_(fd) {}
    /// Writes bytes as they are (one send each).
    void send(std::string_view bytes);
    /// A status line and headers for a chunked body of `contentType`.
    void sendChunkedHead(int status, std::string_view contentType = "text/event-stream");
    /// A complete response with a Content-Length body.
    void sendResponse(int status, std::string_view body, std::string_view contentType = "application/json");
    void chunk(std::string_view bytes);
    void endChunks();
    /// Waits until the client closes its end; false when `seconds` passed first.
    bool waitForClientClose(double seconds);
    static void pause(double seconds);

private:
    int fd_;
};

class LoopbackServer {
public:
    using Script = std::function<void(const ReceivedRequest&, ServerConnection&)>;
    explicit LoopbackServer(Script script);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string baseURL() const;
    std::vector<ReceivedRequest> requests() const;
    int connections() const { return connections_.load(); }

private:
    void acceptLoop();
    void serve(int fd);

    Script script_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

/// The bytes of one server-sent event: an optional "event:" line, a "data:" line, a blank line.
std::string sseEvent(std::string_view data, std::string_view name = {});

/// A script that answers every request with `status` and the JSON `body`.
LoopbackServer::Script answering(int status, std::string body);

}  // namespace tone::testing
