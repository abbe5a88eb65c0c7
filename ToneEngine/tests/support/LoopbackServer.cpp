/*
 * Runs a script against real HTTP connections on the loopback interface. The constructor opens the
 * listening socket and starts an accept thread, which gives every accepted connection a worker
 * thread of its own. A worker parses one request, stores it under the mutex for requests(), then
 * hands it to the shared script along with a connection that borrows the socket. Scripts can
 * therefore overlap and must guard any state they share. The destructor waits for running scripts,
 * so a script has to return.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace tone::testing {
namespace {

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

// Returns false when the peer closes or the socket fails before the head and the announced body
// have arrived; serve() then skips both recording and the script.
bool readRequest(int fd, ReceivedRequest& request) {
    std::string data;
    char buffer[4096];
    std::size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, std::size_t(n));
    }
    std::size_t lineEnd = data.find("\r\n");
    const std::string requestLine = data.substr(0, lineEnd);
    const std::size_t space = requestLine.find(' ');
    request.method = requestLine.substr(0, space);
    // The path lies between the first and last space: in "POST /v1/x HTTP/1.1" these are at 4 and
    // 10, giving 5 characters from position 5, "/v1/x".
    request.path = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
    // A head without header lines has lineEnd equal to headEnd, so the loop body does not run.
    for (std::size_t at = lineEnd + 2; at < headEnd; at = lineEnd + 2) {
        lineEnd = data.find("\r\n", at);
        const std::string line = data.substr(at, lineEnd - at);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos)
            request.headers[lower(line.substr(0, colon))] = trim(std::string_view(line).substr(colon + 1));
    }
    std::size_t length = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end())
        length = std::stoul(it->second);
    // The reads for the head may already have taken in part of the body, so whatever follows the
    // blank line counts towards the length.
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        request.body.append(buffer, std::size_t(n));
    }
    return true;
}

std::string reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

// The kernel may take only part of the bytes, so the rest is sent again until nothing is left.
// MSG_NOSIGNAL turns a write to a closed client into an error instead of a SIGPIPE that would end
// the test process; the remaining bytes are then dropped silently.
void ServerConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(std::size_t(n));
    }
}

void ServerConnection::sendChunkedHead(int status, std::string_view contentType) {
    send("HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Type: " +
         std::string(contentType) + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
}

void ServerConnection::sendResponse(int status, std::string_view body, std::string_view contentType) {
    send("HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\nContent-Type: " +
         std::string(contentType) + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body));
}

void ServerConnection::chunk(std::string_view bytes) {
    // A chunk of size zero marks the end of the body, which is endChunks()'s job.
    if (bytes.empty()) return;
    char size[32];
    // The size line is hexadecimal: 26 bytes give "1a".
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    send(std::string(size) + std::string(bytes) + "\r\n");
}

void ServerConnection::endChunks() { send("0\r\n\r\n"); }

bool ServerConnection::waitForClientClose(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[512];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        // Polling in slices of 20 ms lets the loop recheck the deadline. Bytes that still arrive
        // are read and discarded, since a close becomes visible only behind them.
        if (poll(&p, 1, 20) > 0) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
        }
    }
    return false;
}

void ServerConnection::pause(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

LoopbackServer::LoopbackServer(Script script) : script_(std::move(script)) {
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 16) != 0 || pipe(wakePipe_) != 0)
        throw std::runtime_error("loopback server could not listen");
    // The port was left at zero, so the system picked a free one; it is read back here for
    // baseURL().
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

// The byte in the pipe wakes the accept loop out of its endless poll. The acceptor is joined first
// because it adds to workers_, which must not grow while the workers are being joined.
LoopbackServer::~LoopbackServer() {
    (void)!write(wakePipe_[1], "x", 1);
    acceptor_.join();
    for (std::thread& worker : workers_) worker.join();
    close(listenFd_);
    close(wakePipe_[0]);
    close(wakePipe_[1]);
}

std::string LoopbackServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<ReceivedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackServer::acceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // Checked before accept(), so shutdown wins over a connection that is still waiting.
        if (fds[1].revents) return;
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        const int one = 1;
        // Small writes leave at once instead of being held back to be merged, which keeps a
        // script's chunks and pauses close to its own timing.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Counted before anything is read, so connections() can exceed the number of stored
        // requests.
        ++connections_;
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void LoopbackServer::serve(int fd) {
    ReceivedRequest request;
    if (readRequest(fd, request)) {
        {
            // The request is stored before the script starts, so a test can inspect it while the
            // answer is still streaming. The lock ends with this block; otherwise a stalled script
            // would block requests().
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        ServerConnection connection(fd);
        script_(request, connection);
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

std::string sseEvent(std::string_view data, std::string_view name) {
    std::string out;
    if (!name.empty()) out += "event: " + std::string(name) + "\n";
    // The blank line ends the event: data "{}" with name "ping" gives "event: ping", "data: {}"
    // and an empty line.
    return out + "data: " + std::string(data) + "\n\n";
}

LoopbackServer::Script answering(int status, std::string body) {
    return [status, body](const ReceivedRequest&, ServerConnection& c) { c.sendResponse(status, body); };
}

}  // namespace tone::testing
