#pragma once
// The on-device rewrite provider: a local model runtime on this computer that speaks the
// OpenAI-compatible chat-completions API on loopback (Ollama, llama.cpp's server and others).
// The answer is asked for as a JSON object {"rewritten": "..."} through a JSON schema, streamed,
// and the growing "rewritten" text is read from the partial JSON. Nothing leaves the machine:
// an address that is not on loopback is refused.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToneCore/Result.h"
#include "ToneEngine/HTTPModule.h"
#include "ToneEngine/HTTPTransport.h"
#include "ToneEngine/RewriteProvider.h"

namespace tone {

/// Why the runtime's list of models could not be had.
struct ModelListingFailure {
    enum class Kind {
        notAnswering,  // nothing answers at the address (refused, timed out, not loopback)
        badAnswer,     // an answer that is not a list of models; `description` says what the
                       // runtime did, to follow "the runtime at <address>"
        notInstalled,  // the HTTP module could not be loaded; `description` says what to do
    };
    Kind kind = Kind::notAnswering;
    std::string description;
    bool operator==(const ModelListingFailure&) const = default;
};

/// Asks the runtime which models it has installed (GET <base>/models).
class LocalModelListing {
public:
    virtual ~LocalModelListing() = default;
    virtual Result<std::vector<std::string>, ModelListingFailure> models(
        const std::string& baseURL, std::stop_token stop) const = 0;
};

/// The real listing over libcurl (the HTTP module, loaded on first use): a short GET on
/// loopback, no redirects, nothing logged.
class CurlModelListing final : public LocalModelListing {
public:
    /// `loader` null: the process-wide loader of the installed module.
    explicit CurlModelListing(std::shared_ptr<const HTTPModuleLoader> loader = nullptr);
    /// Seconds to connect and answer; the runtime is on this computer.
    static constexpr double timeoutSeconds = 3.0;
    Result<std::vector<std::string>, ModelListingFailure> models(
        const std::string& baseURL, std::stop_token stop) const override;

private:
    std::shared_ptr<const HTTPModuleLoader> loader_;
};

/// The ids of an OpenAI-style model list {"data": [{"id": ...}, ...]}, in order.
Result<std::vector<std::string>, ModelListingFailure> modelIDs(std::string_view body);

/// Remembers the runtime's list of models for a while, so that a rewrite and the readiness
/// checks around it ask the runtime once. A failure, or a listing cut short by its stop token,
/// is not kept.
class CachedModelListing final : public LocalModelListing {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    /// How long an answer is reused.
    static constexpr std::chrono::milliseconds defaultMaximumAge{5'000};

    explicit CachedModelListing(std::shared_ptr<const LocalModelListing> inner,
                                std::chrono::milliseconds maximumAge = defaultMaximumAge,
                                Clock clock = std::chrono::steady_clock::now);
    Result<std::vector<std::string>, ModelListingFailure> models(
        const std::string& baseURL, std::stop_token stop) const override;

private:
    struct Kept {
        std::string baseURL;
        std::chrono::steady_clock::time_point at;
        Result<std::vector<std::string>, ModelListingFailure> answer;
    };
    std::shared_ptr<const LocalModelListing> inner_;
    std::chrono::milliseconds maximumAge_;
    Clock clock_;
    mutable std::mutex mutex_;
    mutable std::optional<Kept> kept_;
};

/// The process's one listing over libcurl, shared by every rewrite and readiness check.
std::shared_ptr<const LocalModelListing> sharedModelListing();

struct LocalModelRuntime {
    LocalModelRuntime() = delete;

    static constexpr std::string_view defaultBaseURL = "http://127.0.0.1:11434/v1";
    static constexpr std::string_view baseURLVariable = "QUORVEL_LOCAL_MODEL_URL";

    /// QUORVEL_LOCAL_MODEL_URL when set and not empty, else the default; no trailing slash.
    static std::string baseURL();

    /// Whether the address is on this computer's loopback interface.
    static bool isLoopback(std::string_view url);

    /// The languages we declare the local model writes (lower-case codes): the languages that
    /// the common open models served by local runtimes handle well.
    static const std::set<std::string>& supportedLanguages();

    /// The structured answer's schema: one string member, "rewritten".
    static nlohmann::json draftSchema();

    /// The streamed chat-completions request body, with the same output limit as the API
    /// engines' requests.
    static std::string requestBody(std::string_view model, std::string_view instructions,
                                   std::string_view prompt);
};

/// Whether the local model can rewrite now, as a rewrite would find it: available, or
/// unavailable with the reason (nothing answers at the address, no model installed, the
/// chosen model missing, an answer that cannot be used) whose texts are those of
/// TransformError::modelUnavailable. `model` is the on-device entry of the model choice.
/// Asks the runtime through sharedModelListing(): blocks for up to
/// CurlModelListing::timeoutSeconds, so call it on a worker thread.
ProviderAvailability checkLocalModel(const std::optional<std::string>& model,
                                     std::stop_token stop = {});

class LocalModelProvider final : public RewriteProvider {
public:
    /// Seconds without any byte of the answer after which a rewrite fails; a runtime may first
    /// have to load the model into memory.
    static constexpr double responseTimeoutSeconds = 120.0;

    /// `model` is the on-device entry of the per-source model choice; none or empty lets the
    /// runtime's first listed model answer.
    LocalModelProvider(ProviderID id, std::optional<std::string> model,
                       std::shared_ptr<const HTTPTransport> transport,
                       std::shared_ptr<const LocalModelListing> listing,
                       std::string baseURL = LocalModelRuntime::baseURL());

    ProviderID id() const override { return id_; }
    /// Asks the runtime on loopback: nothing answering -> device not eligible, naming the
    /// address; no model installed (or not the chosen one) -> model not ready. The answer is
    /// kept for this provider's streams: one rewrite lists the models once.
    ProviderAvailability availability() const override;
    ProviderAvailability availability(std::stop_token stop) const;
    SupportedLanguages supportedLanguages() const override;
    ProviderStream stream(const TransformRequest& request, bool reframed) const override;
    std::optional<int> characterLimit(const std::optional<std::string>& language) const override;

private:
    using Resolved = Result<std::string, ProviderAvailability::Reason>;
    Resolved resolvedModel(std::stop_token stop) const;
    Resolved listedModel(std::stop_token stop) const;

    struct Memo {
        std::mutex mutex;
        std::optional<Resolved> resolved;
    };

    ProviderID id_;
    std::optional<std::string> model_;
    std::shared_ptr<const HTTPTransport> transport_;
    std::shared_ptr<const LocalModelListing> listing_;
    std::string baseURL_;
    std::shared_ptr<Memo> memo_ = std::make_shared<Memo>();
};

}  // namespace tone
