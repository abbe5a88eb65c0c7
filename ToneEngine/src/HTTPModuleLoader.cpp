// Finds and loads the HTTP module with dlopen on first use; see HTTPModule.h for why.

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "ToneEngine/EngineShutdown.h"
#include "ToneEngine/HTTPModule.h"

#ifndef QUORVEL_HTTP_MODULE_FROM_BIN
#error "QUORVEL_HTTP_MODULE_FROM_BIN (the module's path relative to the executable) is set by CMake"
#endif

namespace tone {

std::string HTTPModuleLoadFailure::message() const {
    return "Quorvel's network component could not be loaded (" + reason +
           "). Reinstall Quorvel to fix this.";
}

HTTPModuleLoader::HTTPModuleLoader(std::string path) : path_(std::move(path)) {}

Result<const HTTPModule*, HTTPModuleLoadFailure> HTTPModuleLoader::module() const {
    const std::lock_guard lock(mutex_);
    if (loaded_) return loaded_;
    // RTLD_NOW: a symbol the module lacks fails here, as a typed error, not mid-request. The
    // module stays loaded for the life of the process: libcurl's global state must not be
    // unmapped.
    void* handle = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        return Failure{HTTPModuleLoadFailure{path_, reason ? reason : "not found"}};
    }
    auto entry = reinterpret_cast<HTTPModuleEntry>(dlsym(handle, httpModuleEntryName));
    if (!entry) {
        dlclose(handle);
        return Failure{
            HTTPModuleLoadFailure{path_, path_ + " is not this version's network component"}};
    }
    loaded_ = entry();
    return loaded_;
}

std::string HTTPModuleLoader::installedPath() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder =
        error ? std::filesystem::path(".") : executable.parent_path();
    return (folder / QUORVEL_HTTP_MODULE_FROM_BIN).lexically_normal().string();
}

std::shared_ptr<const HTTPModuleLoader> defaultHTTPModuleLoader() {
    static const auto loader =
        std::make_shared<const HTTPModuleLoader>(HTTPModuleLoader::installedPath());
    return loader;
}

LazyHTTPTransport::LazyHTTPTransport(std::shared_ptr<const HTTPModuleLoader> loader)
    : loader_(std::move(loader)) {}

Result<Ok, HTTPFailure> LazyHTTPTransport::post(const HTTPRequest& request,
                                                HTTPResponseHandler& handler,
                                                std::stop_token stop) const {
    auto module = loader_->module();
    if (!module)
        return Failure{HTTPFailure{HTTPFailure::Kind::notInstalled, module.error().message()}};
    const StopOrShutdown stopped(std::move(stop));  // quitting aborts the transfer too
    return module.value()->transport().post(request, handler, stopped.token());
}

std::shared_ptr<const HTTPTransport> defaultHTTPTransport() {
    static const auto transport =
        std::make_shared<const LazyHTTPTransport>(defaultHTTPModuleLoader());
    return transport;
}

}  // namespace tone
