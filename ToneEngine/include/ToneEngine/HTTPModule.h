#pragma once
// The HTTP stack (libcurl and the TLS, Kerberos, LDAP and SSH libraries it brings: several MB
// resident) lives in a module of its own, installed with the program and loaded on the first
// HTTP request, so a program that sits idle in the tray does not carry it. This header is the
// module's whole interface: one exported function handing out an HTTPModule.

#include <cstddef>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "ToneCore/Result.h"
#include "ToneEngine/HTTPTransport.h"

namespace tone {

struct HTTPGetRequest {
    std::string url;
    /// Seconds for the whole exchange, connecting included.
    double timeoutSeconds = 3.0;
    /// A longer body fails the request rather than growing without bound.
    std::size_t maximumBody = 1 << 20;
};

struct HTTPGetAnswer {
    int status = 0;
    std::string body;
};

class HTTPModule {
public:
    virtual ~HTTPModule() = default;
    /// The streamed POST every provider uses.
    virtual const HTTPTransport& transport() const = 0;
    /// A short GET, never through a proxy (its one use is the local runtime on loopback), no
    /// redirects, nothing logged.
    virtual Result<HTTPGetAnswer, HTTPFailure> get(const HTTPGetRequest& request,
                                                   std::stop_token stop) const = 0;
};

/// The module's one exported symbol. The name carries the interface's version, so a module
/// left from another build fails to load instead of misbehaving.
inline constexpr const char* httpModuleEntryName = "quorvelHTTPModuleV1";
using HTTPModuleEntry = const HTTPModule* (*)();

struct HTTPModuleLoadFailure {
    std::string path;
    std::string reason;  // the loader's own words (dlerror)
    /// What the user reads: what is wrong and what to do.
    std::string message() const;
};

/// Loads the module from `path` on the first call to module() and keeps it loaded. Thread-safe;
/// a failed load is tried again on the next call, so a reinstall mends it without a restart.
class HTTPModuleLoader {
public:
    explicit HTTPModuleLoader(std::string path);
    Result<const HTTPModule*, HTTPModuleLoadFailure> module() const;
    const std::string& path() const { return path_; }

    /// Where the installed (or built) program keeps the module, relative to its executable.
    static std::string installedPath();

private:
    std::string path_;
    mutable std::mutex mutex_;
    mutable const HTTPModule* loaded_ = nullptr;
};

/// The process-wide loader for the installed module.
std::shared_ptr<const HTTPModuleLoader> defaultHTTPModuleLoader();

/// An HTTPTransport that loads the module on its first request and forwards to it; a module
/// that cannot be loaded fails the request with HTTPFailure::Kind::notInstalled.
class LazyHTTPTransport final : public HTTPTransport {
public:
    explicit LazyHTTPTransport(std::shared_ptr<const HTTPModuleLoader> loader);
    Result<Ok, HTTPFailure> post(const HTTPRequest& request, HTTPResponseHandler& handler,
                                 std::stop_token stop) const override;

private:
    std::shared_ptr<const HTTPModuleLoader> loader_;
};

}  // namespace tone
